/*
 * A hidden form that hosts the Tabulo control and dispatches the command line by its mode word:
 * the report run goes to ReportRun with the control and the program folder, and the second mode
 * parses the fields here. createControls must succeed before load, which dereferences the control
 * without a check.
 */
#include "report/FrmMain.h"

#include "platform/base/ProgramFolder.h"
#include "platform/com/ComHost.h"
#include "report/CommandLine.h"
#include "report/ReportError.h"
#include "report/ReportRun.h"

namespace lumaro::report {

FrmMain::FrmMain()
{
    setWindowTitle(QStringLiteral("Form1"));
    hide();
}

FrmMain::~FrmMain()
{
    // The control is let go of with the form: the office it showed stays open for the user.
    m_tabulo.reset();
}

void FrmMain::createControls()
{
    const com::HResult hr = com::createObject(u"Tabulo.Tabulo", &m_tabulo);
    if (com::failed(hr) || !m_tabulo)
        throw ReportError(hr, QStringLiteral("The control Tabulo.Tabulo cannot be created (%1); register Tabulo.ocx first")
                                  .arg(com::hresultText(hr)));
    // Only a control object that is a widget is parented to the form.
    if (auto *control = qobject_cast<QWidget *>(m_tabulo->object()))
        control->setParent(this);
}

void FrmMain::load(const QString &commandLine)
{
    hide();
    switch (modeOf(commandLine)) {
    case Mode::Report: {
        ReportRun run(*m_tabulo, platform::programFolder());
        run.run(commandLine);
        return;
    }
    case Mode::ShowReport:
        showReportMode(commandLine);
        return;
    case Mode::None:
        return;
    }
}

void FrmMain::showReportMode(const QString &commandLine)
{
    // 13 is the length of "WyrShowReport": a text no longer than that holds no fields.
    if (commandLine.size() <= 13)
        return;
    // With the mode word removed, field 0 is what stays before the first separator, and fields 1
    // to 13 keep their numbers.
    const QString text = QString(commandLine).remove(QStringLiteral("WyrShowReport"), Qt::CaseSensitive);
    QString sSql = GetCmdField(text, 1), FileName = GetCmdField(text, 2), lsReportTitle = GetCmdField(text, 3);
    const std::optional<bool> flag = booleanOf(GetCmdField(text, 4));
    if (!flag)
        throw ReportError(13, QStringLiteral("Type mismatch: field 4 (\"%1\") is no truth value").arg(GetCmdField(text, 4)));
    bool bKgFlag = *flag;
    QString strPara = GetCmdField(text, 5);
    // Fields 6 to 13 go to m_fields[0] to m_fields[7]; field 13 equal to "9" picks showReport1.
    for (int n = 6; n <= 13; ++n)
        m_fields[n - 6] = GetCmdField(text, n);
    if (field(13) == QStringLiteral("9"))
        showReport1(sSql, FileName, lsReportTitle, bKgFlag, strPara);
    else
        showReport(sSql, FileName, lsReportTitle, bKgFlag, strPara);
}

void FrmMain::showReport(QString &, QString &, QString &, bool &, QString &) {}

void FrmMain::showReport1(QString &, QString &, QString &, bool &, QString &) {}

}  // namespace lumaro::report
