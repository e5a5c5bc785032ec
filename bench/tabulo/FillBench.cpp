// Fill speed of the workbook control: 10,000 records x 10 fields into "infr:" cells, once
// as the fill writes them (one range read, one range write per column) and once cell by
// cell in record order, through the same office in the same run; beside them the time the
// office needs to load and save the document.
//
//   fill_bench [records] [--screenshot file.png]
//   fill_bench --huge-range
//
// --huge-range times the single-record and list fills of a 20-row template over the
// rectangle A1:Z20 and over A1:ZZ1048576 (the whole sheet as a template may name it), each
// in an office of its own, with the office's peak memory beside the time.
//
// Runs headless without a display; under xvfb-run the office is --invisible, and
// --screenshot also fills a small report, shows it and grabs the screen.

#include "controls/reports/tabulo/Tabulo.h"
#include "controls/reports/tabulo/TemplateFill.h"
#include "controls/reports/tabulo/office/CalcApplication.h"
#include "controls/reports/tabulo/office/OfficeProcess.h"
#include "platform/data/Recordset.h"

#include <QApplication>
#include <QDate>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>

using namespace lumaro;

namespace {

constexpr int fieldCount = 10;

data::Recordset *makeRecords(int records, QObject *parent)
{
    auto *rs = new data::Recordset(parent);
    QStringList names;
    for (int f = 0; f < fieldCount; ++f)
        names << QStringLiteral("F%1").arg(f);
    QVector<QVariantList> rows;
    rows.reserve(records);
    for (int i = 0; i < records; ++i) {
        QVariantList row;
        for (int f = 0; f < fieldCount; ++f) {
            switch (f % 4) {
            case 0: row << QString::fromUtf8("站点%1").arg(i); break;
            case 1: row << i * 1.25 + f; break;
            case 2: row << (i % 7 == 0 ? QVariant(QMetaType::fromType<int>()) : QVariant(i + f)); break;
            default: row << QStringLiteral("C%1-%2").arg(i).arg(f); break;
            }
        }
        rows.append(row);
    }
    rs->openRows(names, std::move(rows));
    return rs;
}

// A sheet that takes the writes and does nothing: what the fill costs without the office.
class NullSheet : public tabulo::WorkbookSheet {
public:
    QVector<QStringList> texts(int r1, int c1, int r2, int c2) override
    {
        QVector<QStringList> out;
        for (int r = r1; r <= r2; ++r) {
            QStringList row;
            for (int c = c1; c <= c2; ++c)
                row << QStringLiteral("infr:F%1").arg(c - 1);
            out << row;
        }
        return out;
    }
    void setValue(int, int, const QVariant &) override {}
    void setColumnValues(int, int, const QVariantList &) override {}
    void hideRow(int) override {}
    void insertPictureAuto(int, int, const QString &) override {}
};

double ms(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// The largest peak resident set among the processes of the office's process group, in MiB.
double officePeakMiB(qint64 group)
{
    double peak = 0;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const QList<QByteArray> rest = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (rest.size() < 3 || rest.at(2).toLongLong() != group)
            continue;
        QFile status(QStringLiteral("/proc/%1/status").arg(entry));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &l : status.readAll().split('\n'))
            if (l.startsWith("VmHWM:"))
                peak = std::max(peak, l.mid(6).trimmed().split(' ').first().toDouble() / 1024.0);
    }
    return peak;
}

// One fill of a copy of the 20-row template over the rectangle, in a fresh office.
void timeRange(const QString &templatePath, const QString &copyPath, const char *label, int lastRow, int lastColumn)
{
    QFile::remove(copyPath);
    QFile::copy(templatePath, copyPath);
    data::Recordset rs;
    rs.openRows({"Name", "Energy"}, {{QString::fromUtf8("北山站"), 12.5}, {QString::fromUtf8("南湖站"), 7.25}});
    auto app = office::CalcApplication::start();
    app->openWorkbook(copyPath);
    const double before = officePeakMiB(app->process().processGroup());
    QElapsedTimer t;
    t.start();
    tabulo::FailureLog failures;
    tabulo::FilledCells filled;
    tabulo::fillRecordDirectives(*app, &rs, QString(), {1, 1, lastRow, lastColumn}, filled, failures);
    tabulo::fillListDirectives(*app, &rs, {1, 1, lastRow, lastColumn}, filled, failures);
    const double fill = ms(t);
    const double peak = officePeakMiB(app->process().processGroup());
    const QString check = app->displayedText(20, 26);
    std::printf("%-16s fill %8.0f ms   office peak %7.0f MiB (%.0f MiB before the fill)   Z20 = \"%s\"%s%s\n", label,
                fill, peak, before, qPrintable(check), failures.last() ? "   failure: " : "",
                failures.last() ? qPrintable(*failures.last()) : "");
    app->quit();
}

int hugeRange(const QString &dir)
{
    const QString templatePath = QDir(dir).filePath("twenty.xls");
    {
        auto app = office::CalcApplication::start();
        for (int r = 1; r <= 20; ++r)
            for (int c = 1; c <= 25; ++c)
                app->enterText(r, c, QStringLiteral("R%1C%2").arg(r).arg(c));
        app->enterText(1, 1, "inf:1;Name");
        app->enterText(20, 26, "inf:2;Name");
        app->enterText(2, 1, "infr:Energy");
        app->saveAs(templatePath, "MS Excel 97");
        app->quit();
    }
    std::printf("20-row template, single-record and list fill over the rectangle\n");
    timeRange(templatePath, QDir(dir).filePath("small.xls"), "A1:Z20", 20, 26);
    timeRange(templatePath, QDir(dir).filePath("huge.xls"), "A1:ZZ1048576", 1048576, 702);
    return 0;
}

void screenshot(const QString &dir, const QString &out)
{
    // A small report: a title, single values, a hidden row, a picture and a list.
    const QString templatePath = QDir(dir).filePath("Stations.xls");
    {
        auto app = office::CalcApplication::start();
        app->enterText(1, 1, QString::fromUtf8("站点日报"));
        app->enterText(2, 1, QString::fromUtf8("站点"));
        app->enterText(2, 2, "inf:1;Name");
        app->enterText(2, 3, QString::fromUtf8("日期"));
        app->enterText(2, 4, "inf:1;Day");
        app->enterText(3, 1, "infh:9;Name");
        app->enterText(4, 4, "pic:1;Code;0");
        app->setRowHeight(4, 2000);
        app->setColumnWidth(4, 3000);
        app->setColumnWidth(1, 3000);
        app->enterText(6, 1, QString::fromUtf8("站点"));
        app->enterText(6, 2, QString::fromUtf8("电量 (kWh)"));
        app->enterText(6, 3, QString::fromUtf8("日期"));
        app->enterText(7, 1, "infr:Name");
        app->enterText(7, 2, "infr:Energy");
        app->enterText(7, 3, "infr:Day");
        app->saveAs(templatePath, "MS Excel 97");
        app->quit();
    }
    QDir(dir).mkpath("pictures");
    QImage picture(320, 200, QImage::Format_RGB32);
    picture.fill(QColor(0x30, 0x80, 0xC0));
    QPainter p(&picture);
    p.fillRect(40, 40, 240, 120, QColor(0xF0, 0xC0, 0x20));
    p.end();
    picture.save(QDir(dir).filePath("pictures/A%1'0'panel.png"));

    data::Recordset rs;
    rs.openRows({"Name", "Energy", "Day", "Code"},
                {{QString::fromUtf8("北山站"), 12.5, QDate(2024, 2, 29), "A/1"},
                 {QString::fromUtf8("南湖站"), 7.25, QDate(2024, 3, 1), "B"},
                 {QString::fromUtf8("西岭站"), QVariant(QMetaType::fromType<double>()), QDate(2024, 3, 2), "C"}});
    tabulo::Tabulo control;
    control.setPicturesPath(QDir(dir).filePath("pictures"));
    control.NewExcel();
    QVariant row = 1, column = 1;
    control.ShowReportNoNew(8, 4, &rs, templatePath, row, column);
    QVariant row2 = 7, column2 = 1;
    control.ShowReportListNoNew(7, 3, &rs, templatePath, row2, column2);
    control.SaveExcel();
    control.ShowExcel();
    // Let the office draw its window before the screen is grabbed.
    QDeadlineTimer settle(4000);
    while (!settle.hasExpired())
        QThread::msleep(100);
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
    std::printf("screenshot %s: %s (%dx%d)\n", qPrintable(out), shot.save(out) ? "written" : "FAILED", shot.width(),
                shot.height());
    control.QuitExcel();
}

}  // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    const QStringList args = qapp.arguments();
    int records = 10000;
    QString shotFile;
    if (args.contains("--huge-range")) {
        QTemporaryDir dir;
        try {
            return hugeRange(dir.path());
        } catch (const std::exception &e) {
            std::fprintf(stderr, "fill_bench: %s\n", e.what());
            return 1;
        }
    }
    for (int i = 1; i < args.size(); ++i) {
        if (args.at(i) == "--screenshot" && i + 1 < args.size())
            shotFile = args.at(++i);
        else
            records = args.at(i).toInt();
    }
    QTemporaryDir dir;
    try {
        const QString templatePath = dir.filePath("bench.xls");
        {
            auto app = office::CalcApplication::start();
            for (int f = 0; f < fieldCount; ++f)
                app->enterText(1, f + 1, QStringLiteral("infr:F%1").arg(f));
            app->saveAs(templatePath, "MS Excel 97");
            app->quit();
        }
        QFile::copy(templatePath, dir.filePath("fill.xls"));
        QFile::copy(templatePath, dir.filePath("cells.xls"));
        data::Recordset *rs = makeRecords(records, &qapp);

        QElapsedTimer t;
        t.start();
        {
            NullSheet none;
            tabulo::FailureLog ignored;
            tabulo::FilledCells filled;
            tabulo::fillListDirectives(none, rs, {1, 1, 1, fieldCount}, filled, ignored);
        }
        const double recordsOnly = ms(t);
        t.restart();
        auto app = office::CalcApplication::start();
        const double start = ms(t);

        t.restart();
        app->openWorkbook(dir.filePath("fill.xls"));
        const double load = ms(t);
        t.restart();
        tabulo::FailureLog failures;
        tabulo::FilledCells filled;
        tabulo::fillListDirectives(*app, rs, {1, 1, 1, fieldCount}, filled, failures);
        const double fill = ms(t);
        t.restart();
        app->save();
        const double save = ms(t);
        if (failures.last())
            std::printf("fill failure: %s\n", qPrintable(*failures.last()));

        app->openOnly(dir.filePath("cells.xls"));
        const int cellRecords = qEnvironmentVariableIsSet("BENCH_SKIP_CELLS") ? 0 : records;
        t.restart();
        // The cell-by-cell order: every record's value of a field, field after field.
        for (int f = 0; f < fieldCount; ++f) {
            rs->MoveFirst();
            for (int i = 0; i < cellRecords; ++i) {
                // One cell write each (the cell looked up, its content set), as a host
                // writing the cells itself would do.
                const QVariant v = rs->valueAt(f);
                app->enterText(1 + i, 1 + f, v.isNull() ? QString() : v.toString());
                rs->MoveNext();
            }
        }
        const double cells = ms(t);
        app->quit();

        std::printf("records x fields:            %d x %d\n", records, fieldCount);
        std::printf("office start:                %8.0f ms\n", start);
        std::printf("load document:               %8.0f ms\n", load);
        std::printf("save document:               %8.0f ms\n", save);
        std::printf("fill (range read/writes):    %8.0f ms\n", fill);
        std::printf("  of it reading the records: %8.0f ms\n", recordsOnly);
        std::printf("cell by cell (reference):    %8.0f ms\n", cells);
        std::printf("speed-up:                    %8.1f x   (goal: at least 20 x)\n", cells / fill);
        std::printf("fill / (load + save):        %8.2f     (goal: close to 1)\n", fill / (load + save));
        if (!shotFile.isEmpty())
            screenshot(dir.path(), shotFile);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "fill_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
