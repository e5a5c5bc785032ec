#include "controls/reports/tabulo/Tabulo.h"

#include "controls/reports/tabulo/FillRules.h"
#include "controls/reports/tabulo/ReportCopyFolder.h"
#include "controls/reports/tabulo/TabuloErrors.h"
#include "controls/reports/tabulo/TemplateFill.h"
#include "controls/reports/tabulo/office/CalcApplication.h"
#include "controls/reports/tabulo/office/OfficeError.h"
#include "controls/reports/tabulo/office/OfficeProcess.h"
#include "platform/base/MessageBox.h"
#include "platform/base/ObeyedFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace lumaro::tabulo {
namespace {

constexpr double faceWidthTwips = 420;  // the 28 x 26 pixel face at 15 twips a pixel
constexpr double faceHeightTwips = 390;

// Runs a member's work against the office; the office's failures reach the host as error 1004.
template <typename F>
auto officeCall(F &&work) -> decltype(work())
{
    try {
        return work();
    } catch (const office::OfficeError &e) {
        raiseError(TabuloError::OfficeFailed, e.description());
    }
}

int rowOrColumn(float value)
{
    return roundToLong(double(value));
}

// The first row or column of a fill: missing or below 1 becomes 1, written back.
int firstOf(QVariant &argument)
{
    const int value = argument.isValid() && !argument.isNull() ? argument.toInt() : 0;
    if (value >= 1)
        return value;
    argument = QVariant(1);
    return 1;
}

// A name beside an existing file: base-2.xls, base-3.xls, ...
QString numberedName(const QString &path, int n)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(u".xls");
    return info.dir().filePath(name.left(dot) + QStringLiteral("-%1").arg(n) + name.mid(dot));
}

// Copies the template to a file of the given name that did not exist before, never
// replacing a file (another report may still have it open); returns the name taken. The
// copy is made only in a folder that passes ReportCopyFolder's judgement, through its
// handle. The template's directives and statements are obeyed: it is read through a handle
// judged as a file the user could write, and another user's in a shared folder is refused.
QString copyExclusively(const QString &templatePath, const QString &copyPath)
{
    const platform::ObeyedRead source = platform::readObeyed(templatePath);
    if (source.refusal)
        raiseError(TabuloError::FileNotFound, *source.refusal);
    if (source.error == ENOENT || source.error == ENOTDIR || source.error == EISDIR || source.error == ENXIO)
        raiseError(TabuloError::FileNotFound, templatePath);
    if (!source.ok())
        raiseError(TabuloError::FileNotFound, QStringLiteral("%1 cannot be read (%2)")
                                                  .arg(templatePath, QString::fromLocal8Bit(::strerror(source.error))));
    const QByteArray &contents = source.bytes;
    const ReportCopyFolder folder(QFileInfo(copyPath).path());
    if (folder.refusal())
        raiseError(TabuloError::PathNotFound, *folder.refusal());
    if (!folder.isOpen())
        raiseError(TabuloError::PathNotFound, QFileInfo(copyPath).path());
    for (int n = 1; n < 1000; ++n) {
        const QString name = n == 1 ? copyPath : numberedName(copyPath, n);
        const QString fileName = QFileInfo(name).fileName();
        const int fd = folder.createFile(fileName);
        if (fd < 0) {
            const int error = errno;
            if (error == EEXIST)
                continue;
            raiseError(TabuloError::PathNotFound,
                       QStringLiteral("%1 cannot be written (%2)").arg(name, QString::fromLocal8Bit(::strerror(error))));
        }
        QFile target;
        if (!target.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle) ||
            target.write(contents) != contents.size() || !target.flush()) {
            const QString reason = target.errorString();
            if (!target.isOpen())
                ::close(fd);
            target.close();
            folder.removeFile(fileName);
            raiseError(TabuloError::PathNotFound, QStringLiteral("%1 cannot be written (%2)").arg(name, reason));
        }
        return name;
    }
    raiseError(TabuloError::PathNotFound, QStringLiteral("no free name beside %1").arg(copyPath));
}

}  // namespace

Tabulo::Tabulo(QWidget *parent) : control::ControlSurface(parent)
{
    setFixedSize(twipsToPixelsX(faceWidthTwips), twipsToPixelsY(faceHeightTwips));
}

// The office is let go of, not quit: a report shown to the user stays open.
Tabulo::~Tabulo() = default;

qlonglong Tabulo::officeProcessId() const
{
    return m_app ? m_app->process().pid() : -1;
}

office::CalcApplication &Tabulo::app(const char *member) const
{
    if (!m_app)
        raiseError(TabuloError::NoOffice, QString::fromLatin1(member));
    return *m_app;
}

void Tabulo::NewExcel()
{
    // An earlier instance is only let go of, as the control never quits what it handed on.
    officeCall([&] { m_app = office::CalcApplication::start(); });
    m_filled.clear();
}

void Tabulo::OpenExlFile(QString &ExlFilePath)
{
    office::CalcApplication &a = app("OpenExlFile");
    officeCall([&] { a.openWorkbook(ExlFilePath); });
    m_filled.clear();
}

void Tabulo::ShowReportNoData(const QString &xFileName)
{
    if (m_opened)
        return;
    copyTemplate(xFileName, nullptr);
}

void Tabulo::copyTemplate(const QString &templatePath, FailureLog *resumeNext)
{
    const auto step = [&](auto &&work) {
        if (resumeNext)
            resumeNext->step(work);
        else
            work();
    };
    QString base;
    step([&] {
        const std::optional<QString> name = templateBaseName(templatePath);
        if (!name)
            raiseError(TabuloError::InvalidArgument,
                  QStringLiteral("the template name %1 holds no \".xls\"").arg(templatePath));
        base = *name;
    });
    QString copy;
    step([&] {
        copy = QDir(tempReportFolder()).filePath(templateCopyName(templatePath, base, QDateTime::currentDateTime()));
    });
    step([&] { copy = copyExclusively(templatePath, copy); });
    step([&] {
        QString path = copy;
        OpenExlFile(path);
        m_copyPath = copy;
    });
    if (resumeNext || !m_copyPath.isEmpty())
        m_opened = true;
}

QString Tabulo::GetValue(int &xX, int &xY)
{
    office::CalcApplication &a = app("GetValue");
    return officeCall([&] { return a.valueText(xX, xY); });
}

QString Tabulo::GetTxt(int &xX, int &xY)
{
    office::CalcApplication &a = app("GetTxt");
    return officeCall([&] { return a.displayedText(xX, xY); });
}

void Tabulo::InsertTxt(int &eX, int &eY, QString &strTxt)
{
    office::CalcApplication &a = app("InsertTxt");
    officeCall([&] { a.enterText(eX, eY, strTxt); });
    // What the host writes is read as it stands, a directive included.
    m_filled.remove(eX, eY);
}

QString Tabulo::InsertPic(QString &picPath, float &sngLeft, float &sngTop, float &sngWidth, float &sngHeight)
{
    office::CalcApplication &a = app("InsertPic");
    officeCall([&] { a.insertPicture(picPath, rowOrColumn(sngTop), rowOrColumn(sngLeft), sngWidth, sngHeight); });
    return QString();
}

void Tabulo::insertPictureAuto(int &lngRowIndex, int &lngColumnIndex, QString &strPicturePath)
{
    office::CalcApplication &a = app("insertPictureAuto");
    officeCall([&] { a.insertPictureAuto(lngRowIndex, lngColumnIndex, strPicturePath); });
}

void Tabulo::SaveExcel()
{
    office::CalcApplication &a = app("SaveExcel");
    officeCall([&] { a.save(); });
}

void Tabulo::ShowExcel()
{
    office::CalcApplication &a = app("ShowExcel");
    officeCall([&] { a.show(); });
}

void Tabulo::PrintPreview()
{
    office::CalcApplication &a = app("PrintPreview");
    officeCall([&] { a.printPreview(); });
}

void Tabulo::QuitExcel()
{
    office::CalcApplication &a = app("QuitExcel");
    officeCall([&] { a.quit(); });
}

void Tabulo::CloseExcel()
{
    m_app.reset();
}

void Tabulo::endOfficesAtOnce()
{
    office::endStartedOffices();
}

void Tabulo::fill(FillKind kind, int lastRow, int lastColumn, QObject *recordset, const QString &templatePath,
                  QVariant &firstRow, QVariant &firstColumn)
{
    FailureLog failures;
    if (!m_opened)
        copyTemplate(templatePath, &failures);
    const FillArea area{firstOf(firstRow), firstOf(firstColumn), lastRow, lastColumn};
    if (!m_app) {
        failures.step([] { raiseError(TabuloError::NoOffice); });
    } else {
        try {
            if (kind == FillKind::Records)
                fillRecordDirectives(*m_app, recordset, m_picturesPath, area, m_filled, failures);
            else
                fillListDirectives(*m_app, recordset, area, m_filled, failures);
        } catch (const std::exception &e) {
            failures.record(QString::fromUtf8(e.what()));
        }
    }
    if (failures.last())
        platform::showMessage(QString::fromUtf8("报表有错误，请检查！") + *failures.last(), platform::MessageButtons::Ok,
                              platform::MessageIcon::Warning, nullptr, QStringLiteral("Tabulo"));
}

void Tabulo::ShowReportNoNew(int eX, int eY, QObject *dbRs, const QString &xFileName, QVariant &bX, QVariant &bY)
{
    fill(FillKind::Records, eX, eY, dbRs, xFileName, bX, bY);
}

void Tabulo::ShowReportListNoNew(int eX, int eY, QObject *dbRs, const QString &xFileName, QVariant &bY, QVariant &bX)
{
    // The fifth argument is the first row and the sixth the first column, whatever their names.
    fill(FillKind::List, eX, eY, dbRs, xFileName, bY, bX);
}

void Tabulo::ShowReport(int eX, int eY, QObject *dbRs, const QString &xFileName, QVariant &bY, QVariant &bX)
{
    NewExcel();
    try {
        ShowReportNoNew(eX, eY, dbRs, xFileName, bY, bX);
        SaveExcel();
        ShowExcel();
    } catch (...) {
        // The office started here is hidden and nobody could ever close it: it goes.
        try {
            if (m_app)
                m_app->quit();
        } catch (const std::exception &) {
        }
        CloseExcel();
        throw;
    }
    CloseExcel();
}

void Tabulo::paintEvent(QPaintEvent *)
{
    // The face: a small sheet with a title row and grid lines.
    QPainter p(this);
    p.fillRect(rect(), QColor(0xF0, 0xF0, 0xF0));
    const QRect sheet(3, 3, width() - 7, height() - 7);
    p.fillRect(sheet, Qt::white);
    p.fillRect(QRect(sheet.left(), sheet.top(), sheet.width() + 1, 5), QColor(0x21, 0x73, 0x46));
    p.setPen(QColor(0xA0, 0xA0, 0xA0));
    for (int y = sheet.top() + 5; y <= sheet.bottom(); y += 4)
        p.drawLine(sheet.left(), y, sheet.right(), y);
    for (int x = sheet.left(); x <= sheet.right() + 1; x += 7)
        p.drawLine(x, sheet.top() + 5, x, sheet.bottom());
    p.setPen(QColor(0x40, 0x40, 0x40));
    p.drawRect(sheet);
}

}  // namespace lumaro::tabulo
