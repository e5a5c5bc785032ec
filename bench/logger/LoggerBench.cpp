// The data logger under load: many ticked stations, many old files per station, time-
// scaled save cycles whose walk visits every station. Prints, once with every station
// writable and once with one station blocked (a plain file holding its folder name),
// the records per cycle that reach the other stations' files, the CPU time a save cycle
// costs the user-interface thread, the longest stall of its event loop, the bytes
// written per second and the peak memory. Beside the stall, the reference: the longest
// a fixed 0.3 ms slice of work took on a thread of its own meanwhile (a stall no longer
// than that says more about the machine than about the program). And, beside the file
// writer, one settling of every station's file with the file numbers remembered against
// finding them anew (probing 1.csv, 2.csv, ... for every station in every run).
//
//     bench/logger [--stations 240] [--files 1000] [--seconds 20] [--scale 0.1]
//                  [--walk-ms 20] [--disk-writer] [--blocked-only]
//
// The program's walk takes 300 ms a station, so 240 stations take 72 s; the bench
// shortens the walk step (--walk-ms) and scales the one-minute save interval
// (--scale) so that each cycle visits every station in a short run. Each step does
// what a step of the program does. --disk-writer runs other work that writes and
// syncs 64 MiB a second on the disk of the log folder meanwhile.

#include "app/core/CoreState.h"
#include "app/core/Settings.h"
#include "app/history/FrmMaintenanceRecord.h"
#include "app/history/LoggerCsvWriter.h"
#include "app/history/LoggerRecord.h"
#include "bench/poll/DiskWriter.h"
#include "bench/poll/PauseProbe.h"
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
#include <functional>
#include <memory>

using namespace lumaro;
using bench::runUntil;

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

// Where a station's next records go: the last file of the run from 1.csv and its size.
struct FileMark {
    int number = 0;
    qint64 size = 0;
};

FileMark markOf(const QString &folder)
{
    FileMark mark;
    while (QFileInfo::exists(folder + QStringLiteral("/%1.csv").arg(mark.number + 1)))
        ++mark.number;
    if (mark.number > 0)
        mark.size = QFileInfo(folder + QStringLiteral("/%1.csv").arg(mark.number)).size();
    return mark;
}

// The record lines written to a station's files since the mark.
int recordsSince(const QString &folder, const FileMark &mark)
{
    const QByteArray header = history::HeaderLine().toUtf8() + "\r\n";
    int lines = 0;
    for (int n = std::max(1, mark.number);; ++n) {
        QFile f(folder + QStringLiteral("/%1.csv").arg(n));
        if (!f.open(QIODevice::ReadOnly))
            break;
        if (n == mark.number)
            f.seek(mark.size);
        const QByteArray bytes = f.readAll();
        lines += int(bytes.count("\r\n")) - (bytes.startsWith(header) ? 1 : 0);
    }
    return lines;
}

struct Run {
    int cycles = 0;
    double seconds = 0;
    double cpuPerCycle = 0;
    double othersPerCycle = 0;
    std::size_t made = 0, queued = 0;
    double stall = 0, stallCpu = 0, reference = 0;
    QString stallWhat;
    long slowEvents = 0, events = 0;
    double bytesPerSecond = 0;
};

Run measure(bench::TimedApplication &app, const QString &base, const QStringList &names, const QString &blocked,
            int seconds, int walkMs)
{
    QList<std::pair<QString, QString>> settings{{"Auto Saving", "1"}, {"Save Interval H", "0"}, {"Save Interval M", "1"},
                                                {"File Path", base}};
    for (const QString &name : names)
        settings.append({name, "-1"});
    core::PutIniStrings(QStringLiteral("Maintenance Record"), settings);

    QList<FileMark> marks;
    for (const QString &name : names)
        marks << markOf(base + "/" + name);

    Run run;
    bench::PauseProbe machine;
    {
        history::FrmMaintenanceRecord window;
        window.Timer3->setInterval(walkMs);
        window.VSFlexGrid1->setRows(names.size() + 1);
        for (int r = 1; r <= names.size(); ++r) {
            window.VSFlexGrid1->setTextMatrix(r, 1, names[r - 1]);
            window.VSFlexGrid1->setTextMatrix(r, 2, QString::number(r));
            core::Bytes reply(73, 0);
            reply[4] = std::uint8_t(r);
            window.VSFlexGrid1->setCellData(r, 0, QVariant::fromValue(reply));
        }
        QObject::connect(window.Timer2, &platform::WinTimer::tick, &window, [&] {
            if (window.SecondsCounter == 0)
                ++run.cycles;
        });
        const qint64 bytesBefore = folderBytes(base);
        window.ApplyLoggerSettings();
        app.resetStall();
        machine.reset();
        const double cpuBefore = bench::CpuTimeMs();
        QElapsedTimer clock;
        clock.start();
        runUntil([] { return false; }, seconds * 1000);
        // The last walk ends, and what was handed over is written.
        window.Timer2->setEnabled(false);
        runUntil([&] { return !window.Timer3->isEnabled(); }, 60000);
        std::size_t queued = window.queuedRecords();
        for (int still = 0; still < 10; queued = window.queuedRecords())
            still = runUntil([&] { return window.queuedRecords() != queued; }, 100) ? 0 : still + 1;
        run.seconds = clock.elapsed() / 1000.0;
        run.cpuPerCycle = run.cycles ? (bench::CpuTimeMs() - cpuBefore) / run.cycles : 0.0;
        run.stall = app.longestStallMs();
        run.stallCpu = app.longestStallCpuMs();
        run.stallWhat = app.longestStallWhat();
        run.slowEvents = app.eventsOver10Ms();
        run.events = app.events();
        run.reference = machine.longestSliceMs();
        run.made = window.recordsMade();
        run.queued = window.queuedRecords();
        run.bytesPerSecond = (folderBytes(base) - bytesBefore) / run.seconds;
    }
    int others = 0;
    for (int i = 0; i < names.size(); ++i)
        if (names[i] != blocked)
            others += recordsSince(base + "/" + names[i], marks[i]);
    run.othersPerCycle = run.cycles ? double(others) / run.cycles : 0.0;
    return run;
}

void print(const char *title, const Run &run, int others)
{
    std::printf("%s\n", title);
    std::printf("  save cycles: %d in %.1f s; records per cycle in the other stations' files: %.1f of %d\n", run.cycles,
                run.seconds, run.othersPerCycle, others);
    std::printf("  records made %zu, not yet written at the end %zu\n", run.made, run.queued);
    std::printf("  user-interface thread CPU per save cycle: %.2f ms\n", run.cpuPerCycle);
    std::printf("  longest stall: %.2f ms (%.2f ms CPU) in %s; events over 10 ms: %ld of %ld (limit 10 ms, 5 ms with a "
                "disk writer)\n",
                run.stall, run.stallCpu, qPrintable(run.stallWhat), run.slowEvents, run.events);
    std::printf("  reference: a fixed 0.3 ms slice of work on a thread of its own took up to %.2f ms meanwhile\n",
                run.reference);
    std::printf("  bytes written: %.0f per second\n", run.bytesPerSecond);
}

}  // namespace

int main(int argc, char **argv)
{
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({"stations", "Ticked stations.", "n", "240"});
    parser.addOption({"files", "Old files in each station's folder.", "n", "1000"});
    parser.addOption({"seconds", "Seconds of logging in each measurement.", "n", "20"});
    parser.addOption({"scale", "LUMARO_TIME_SCALE of the run.", "f", "0.1"});
    parser.addOption({"walk-ms", "The walk's step (the program's is 300 ms).", "ms", "20"});
    parser.addOption({"disk-writer", "Other work writes and syncs 64 MiB a second meanwhile."});
    parser.addOption({"blocked-only", "Only the measurement with a blocked station."});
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
    const int seconds = parser.value("seconds").toInt();
    const int walkMs = parser.value("walk-ms").toInt();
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

    std::unique_ptr<bench::DiskWriter> diskWriter;
    if (parser.isSet("disk-writer")) {
        diskWriter = std::make_unique<bench::DiskWriter>(home.path());
        std::printf("disk writer: 64 MiB written and synced every second in %s\n", qPrintable(home.path()));
    }
    std::printf("save interval 0:01 scaled by %s (a cycle every %.1f s), walk step %d ms (the program's: 300 ms)\n",
                qPrintable(parser.value("scale")), platform::WinTimer::scaled(61000) / 1000.0, walkMs);
    if (!parser.isSet("blocked-only"))
        print("every station writable:", measure(app, base, names, QString(), seconds, walkMs), stations);
    // The blocked station sits in the middle of the grid: stations before and after it.
    const QString blocked = names.value(stations / 2);
    const QString blockedFolder = base + "/" + blocked;
    QDir(blockedFolder).removeRecursively();
    QFile plain(blockedFolder);
    plain.open(QIODevice::WriteOnly);
    plain.close();
    print(qPrintable(QStringLiteral("one station blocked (%1, a plain file holds its folder name):").arg(blocked)),
          measure(app, base, names, blocked, seconds, walkMs), stations - 1);
    if (diskWriter)
        std::printf("disk writer: %d rounds, longest sync %.0f ms\n", diskWriter->rounds(), diskWriter->longestSyncMs());
    diskWriter.reset();
    std::printf("peak memory: %.1f MiB\n", bench::PeakResidentMiB());
    return 0;
}
