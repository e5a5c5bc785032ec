// The data logger under load: many ticked stations, many old files per station, the
// shortest save interval, time-scaled. Prints the CPU time a save cycle costs the
// user-interface thread, the longest stall of its event loop, the bytes written per
// second and the peak memory; and, beside it, one file-writer run over every station
// with the file numbers remembered and found anew (the reference: probing 1.csv,
// 2.csv, ... for every station in every run).
//
//     bench/logger [--stations 240] [--files 1000] [--seconds 20] [--scale 0.3]

#include "app/core/CoreState.h"
#include "app/core/Settings.h"
#include "app/history/FrmMaintenanceRecord.h"
#include "app/history/LoggerCsvWriter.h"
#include "app/history/LoggerRecord.h"
#include "bench/poll/ProcessUsage.h"
#include "bench/poll/TimedApplication.h"
#include "platform/grid/FlexGrid.h"

#include <QCommandLineParser>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

using namespace lumaro;

namespace {

qint64 folderBytes(const QString &folder)
{
    qint64 total = 0;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        total += it.fileInfo().size();
    }
    return total;
}

double runMs(history::LoggerCsvWriter &writer, const QString &base, const QStringList &stations)
{
    int counter = 0;
    QElapsedTimer t;
    t.start();
    writer.run(base, stations, 30, 32000, counter);
    return double(t.nsecsElapsed()) / 1e6;
}

// The reference: every station's current file found by testing 1.csv, 2.csv, ... until
// one is missing, in every run.
double probingMs(const QString &base, const QStringList &stations)
{
    QElapsedTimer t;
    t.start();
    for (const QString &station : stations) {
        int n = 1;
        while (QFileInfo::exists(base + "/" + station + QStringLiteral("/%1.csv").arg(n)))
            ++n;
    }
    return double(t.nsecsElapsed()) / 1e6;
}

}  // namespace

int main(int argc, char **argv)
{
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({"stations", "Ticked stations.", "n", "240"});
    parser.addOption({"files", "Old files in each station's folder.", "n", "1000"});
    parser.addOption({"seconds", "Seconds of logging.", "n", "20"});
    parser.addOption({"scale", "LUMARO_TIME_SCALE of the run.", "f", "0.3"});
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    parser.process(args);
    qputenv("LUMARO_TIME_SCALE", parser.value("scale").toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    bench::TimedApplication app(argc, argv);

    const int stations = parser.value("stations").toInt();
    const int files = parser.value("files").toInt();
    QTemporaryDir home;
    core::IniPath = home.filePath("MSCON.DLL");
    const QString base = home.filePath("logs");
    QStringList names;
    QElapsedTimer setup;
    setup.start();
    const QByteArray header = history::HeaderLine().toUtf8() + "\r\n";
    for (int s = 0; s < stations; ++s) {
        names << QStringLiteral("station%1").arg(s + 1, 3, 10, QLatin1Char('0'));
        QDir().mkpath(base + "/" + names.last());
        for (int f = 1; f <= files; ++f) {
            QFile file(base + "/" + names.last() + QStringLiteral("/%1.csv").arg(f));
            file.open(QIODevice::WriteOnly);
            file.write(header);
        }
    }
    std::printf("prepared %d stations with %d files each in %.1f s\n", stations, files, setup.elapsed() / 1000.0);

    {
        history::LoggerCsvWriter writer(nullptr);
        // Until every station's file is known (a few are found per run).
        for (int i = 0; i * 4 < stations + 8; ++i)
            runMs(writer, base, names);
        double probing = 0, remembered = 0;
        for (int i = 0; i < 5; ++i) {
            probing += probingMs(base, names);
            remembered += runMs(writer, base, names);
        }
        std::printf("settling every station's file once: %.1f ms with the numbers remembered; reference, testing\n"
                    "  1.csv, 2.csv, ... anew: %.1f ms\n", remembered / 5, probing / 5);
    }

    QList<std::pair<QString, QString>> settings{{"Auto Saving", "1"}, {"Save Interval H", "0"}, {"Save Interval M", "0"},
                                                {"File Path", base}};
    for (const QString &name : names)
        settings.append({name, "-1"});
    core::PutIniStrings(QStringLiteral("Maintenance Record"), settings);

    history::FrmMaintenanceRecord window;
    window.VSFlexGrid1->setRows(stations + 1);
    for (int r = 1; r <= stations; ++r) {
        window.VSFlexGrid1->setTextMatrix(r, 1, names[r - 1]);
        window.VSFlexGrid1->setTextMatrix(r, 2, QString::number(r));
        core::Bytes reply(73, 0);
        reply[4] = std::uint8_t(r);
        window.VSFlexGrid1->setCellData(r, 0, QVariant::fromValue(reply));
    }
    int cycles = 0;
    QObject::connect(window.Timer2, &platform::WinTimer::tick, &window, [&] {
        if (window.SecondsCounter == 0)
            ++cycles;
    });
    const qint64 bytesBefore = folderBytes(base);
    window.ApplyLoggerSettings();
    app.resetStall();
    const double cpuBefore = bench::CpuTimeMs();
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer::singleShot(parser.value("seconds").toInt() * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    const double seconds = clock.elapsed() / 1000.0;
    const double cpu = bench::CpuTimeMs() - cpuBefore;
    const qint64 written = folderBytes(base) - bytesBefore;

    std::printf("save cycles: %d in %.1f s (one per scaled second; the walk covers the first rows only, as the\n"
                "  schedule resets it every cycle)\n", cycles, seconds);
    std::printf("UI-thread CPU per save cycle: %.2f ms (records made %zu, queued %zu)\n", cycles ? cpu / cycles : 0.0,
                window.recordsMade(), window.queuedRecords());
    std::printf("longest stall: %.2f ms (%.2f ms CPU) in %s; events over 10 ms: %ld of %ld (limit: 10 ms)\n",
                app.longestStallMs(), app.longestStallCpuMs(), qPrintable(app.longestStallWhat()), app.eventsOver10Ms(),
                app.events());
    std::printf("bytes written: %.0f per second\n", written / seconds);
    std::printf("peak memory: %.1f MiB\n", bench::PeakResidentMiB());
    return 0;
}
