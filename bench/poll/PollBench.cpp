// The poller against several simulated buses full of controllers, time-scaled: how
// long the user-interface event loop ever stalls during a poll cycle, the CPU time a
// cycle and a request cost (with the request's look-up and decoding measured apart),
// the peak memory of the whole program, and beside them a minimal libmodbus master's
// CPU time per request against the same simulator.
//
//     bench/poll [--buses 4] [--stations 60] [--scale 0.15] [--cycles 1] [--interval 1]
//                [--disk-writer] [--reference-rounds 3] [--idle 10]
//
// A stall is the longest time the event loop spent on one event (see
// TimedApplication). The program's CPU time is that of its user-interface thread and
// its serial I/O thread; the bench's own threads and the simulators are apart. Beside
// it: how often each of the two threads was woken per request, what one wake-up of an
// idle event loop costs on this machine, and what the program costs in the same time
// with the poller's timers stopped (the other windows' clocks, blinking and repaints),
// a second and in a request's time, and what the requests themselves cost. The
// reference master runs twice: unpaced, and paced like the program (send, wait 100 ms,
// read, sleep to the tick), which wakes as often per request as a program must.
// Last, --idle seconds of the program left alone at the real time scale, every window
// loaded and the poller in its idle count: CPU and wake-ups a second.
// --disk-writer runs other work that writes and syncs 64 MiB a second on the disk of
// the temporary folder meanwhile. Serial ports take their lock files in the system's
// lock folder, as any program's do; the bench prints where that is.

#include "app/core/CoreState.h"
#include "app/core/FrmMDI.h"
#include "app/core/PortList.h"
#include "app/core/ProgramWindows.h"
#include "app/core/Settings.h"
#include "app/core/StationTable.h"
#include "app/core/Startup.h"
#include "app/core/Windows.h"
#include "app/monitoring/FrmGlobalMonitoring.h"
#include "app/monitoring/OverviewRow.h"
#include "bench/poll/DiskWriter.h"
#include "bench/poll/PauseProbe.h"
#include "bench/poll/ProcessUsage.h"
#include "bench/poll/TimedApplication.h"
#include "platform/base/MessageBox.h"
#include "platform/base/WinTimer.h"
#include "platform/grid/FlexGrid.h"
#include "platform/serial/SerialIo.h"
#include "tools/ctrlsim/testing/SimulatorProcess.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <memory>
#include <sys/vfs.h>
#include <vector>

using namespace lumaro;

namespace {

struct Settings {
    int buses = 4;
    int stations = 60;
    QString scale = QStringLiteral("0.15");
    int cycles = 1;
    int interval = 1;
    bool diskWriter = false;
    int referenceRounds = 3;
    int idleSeconds = 10;
};

Settings readArguments(const QCoreApplication &app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Event-loop stall, CPU time and memory of the poller"));
    parser.addHelpOption();
    const QCommandLineOption buses(QStringLiteral("buses"), QStringLiteral("Simulated buses."), QStringLiteral("n"), "4");
    const QCommandLineOption stations(QStringLiteral("stations"), QStringLiteral("Controllers per bus."),
                                      QStringLiteral("n"), "60");
    const QCommandLineOption scale(QStringLiteral("scale"), QStringLiteral("Window timer scale (a tick is 1000 ms times it)."),
                                   QStringLiteral("factor"), "0.15");
    const QCommandLineOption cycles(QStringLiteral("cycles"), QStringLiteral("Poll cycles to measure."),
                                    QStringLiteral("n"), "1");
    const QCommandLineOption interval(QStringLiteral("interval"), QStringLiteral("The logger's read interval in seconds."),
                                      QStringLiteral("s"), "1");
    const QCommandLineOption diskWriter(QStringLiteral("disk-writer"),
                                        QStringLiteral("Write and sync 64 MiB a second meanwhile."));
    const QCommandLineOption referenceRounds(QStringLiteral("reference-rounds"),
                                             QStringLiteral("Rounds of the libmodbus master over one bus (0: none)."),
                                             QStringLiteral("n"), "3");
    const QCommandLineOption idle(QStringLiteral("idle"),
                                  QStringLiteral("Seconds of the program left idle at the real time scale (0: none)."),
                                  QStringLiteral("s"), "10");
    parser.addOptions({buses, stations, scale, cycles, interval, diskWriter, referenceRounds, idle});
    parser.process(app);
    Settings s;
    s.buses = std::clamp(parser.value(buses).toInt(), 1, 16);
    s.stations = std::clamp(parser.value(stations).toInt(), 1, 247);
    s.scale = parser.value(scale);
    s.cycles = std::max(1, parser.value(cycles).toInt());
    s.interval = std::clamp(parser.value(interval).toInt(), 0, 60);
    s.diskWriter = parser.isSet(diskWriter);
    s.referenceRounds = std::clamp(parser.value(referenceRounds).toInt(), 0, 100);
    s.idleSeconds = std::clamp(parser.value(idle).toInt(), 0, 3600);
    return s;
}

// Turns the event loop until the condition holds; false when the time ran out. The
// condition is checked every checkMs and whenever the poller starts a cycle; a
// measured cycle is waited for by the signal alone, so the bench's own checks do not
// count as the program's work.
bool runUntil(const std::function<bool()> &condition, int timeoutMs, int checkMs = 20,
              monitoring::FrmGlobalMonitoring *poller = nullptr)
{
    QEventLoop loop;
    QTimer check;
    const auto test = [&] {
        if (condition())
            loop.quit();
    };
    QObject::connect(&check, &QTimer::timeout, &loop, test);
    if (poller)
        QObject::connect(poller, &monitoring::FrmGlobalMonitoring::cycleStarted, &loop, test);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    if (checkMs > 0)
        check.start(checkMs);
    if (!condition())
        loop.exec();
    return condition();
}

int answeringRows(const platform::FlexGrid &grid)
{
    const int col = grid.colIndex(QStringLiteral("wwwwww")).value_or(grid.cols() - 1);
    int n = 0;
    for (int r = 1; r < grid.rows(); ++r)
        n += !grid.textMatrix(r, col).isEmpty();
    return n;
}

std::vector<QVariant> dataSlotsOf(const platform::FlexGrid &grid)
{
    std::vector<QVariant> copies;
    for (int r = 1; r < grid.rows(); ++r)
        copies.push_back(grid.cellData(r, 0));
    return copies;
}

int refreshedRows(const std::vector<QVariant> &before, const platform::FlexGrid &grid)
{
    int n = 0;
    for (int r = 1; r < grid.rows() && r - 1 < int(before.size()); ++r)
        n += grid.cellData(r, 0).isValid() && grid.cellData(r, 0) != before[r - 1];
    return n;
}

// The user-interface thread's and the serial I/O thread's CPU time so far, and how
// often each went to sleep (and so had to be woken up again).
struct ProgramCpu {
    double ui = 0;
    double io = 0;
    long uiSleeps = 0;
    long ioSleeps = 0;
    static ProgramCpu now()
    {
        const double io = platform::SerialIo::threadCpuMs();
        return {bench::CpuTimeMs(), io, bench::SleepsOfThisThread(), bench::SleepsOfThread("serial I/O")};
    }
    ProgramCpu operator-(const ProgramCpu &o) const
    {
        return {ui - o.ui, io - o.io, uiSleeps - o.uiSleeps, ioSleeps - o.ioSleeps};
    }
    ProgramCpu &operator+=(const ProgramCpu &o)
    {
        ui += o.ui;
        io += o.io;
        uiSleeps += o.uiSleeps;
        ioSleeps += o.ioSleeps;
        return *this;
    }
    double total() const { return ui + io; }
};

QString lockFolderText()
{
    const QString folder = QFileInfo(QStringLiteral("/var/lock")).canonicalFilePath();
    struct statfs fs {};
    if (folder.isEmpty() || statfs(folder.toLocal8Bit().constData(), &fs) != 0)
        return QStringLiteral("none found");
    constexpr long kTmpfs = 0x01021994;
    constexpr long kRamfs = 0x858458f6;
    const bool inMemory = long(fs.f_type) == kTmpfs || long(fs.f_type) == kRamfs;
    return folder + (inMemory ? QStringLiteral(" (in memory)") : QStringLiteral(" (on disk)"));
}

// CPU time of the two station look-ups a request makes, in ms per request.
double lookUpMsPerRequest(const QStringList &names)
{
    constexpr int kRounds = 50;
    qsizetype sink = 0;
    const double start = bench::CpuTimeMs();
    for (int r = 0; r < kRounds; ++r)
        for (const QString &name : names)
            sink += core::GetPortByStation(name).size() + core::GetDeviceIdByStation(name).size();
    const double ms = bench::CpuTimeMs() - start;
    return sink > 0 ? ms / (kRounds * names.size()) : 0;
}

// CPU time of taking in a live-data reply as the poller does (the reply checked from
// its hex text, decoded and written into its overview row), in ms per reply.
double decodingMsPerReply(platform::FlexGrid &grid)
{
    constexpr int kRounds = 20;
    std::vector<std::pair<int, core::Bytes>> frames;
    for (int r = 1; r < grid.rows(); ++r) {
        const QVariant slot = grid.cellData(r, 0);
        if (slot.canConvert<core::Bytes>())
            if (const auto frame = core::AppendCrc(slot.value<core::Bytes>()))
                frames.emplace_back(r, *frame);
    }
    if (frames.empty())
        return 0;
    const double start = bench::CpuTimeMs();
    for (int round = 0; round < kRounds; ++round)
        for (const auto &[row, frame] : frames) {
            const core::Bytes reply = core::ParseReply(core::BytesToHex(frame));
            grid.setCellData(row, 0, QVariant::fromValue(reply));
            const auto texts = monitoring::DecodeOverviewTexts(reply);
            if (!texts)
                continue;
            for (const monitoring::OverviewField &field : monitoring::kOverviewFields)
                if (const auto col = grid.colIndex(QLatin1String(field.columnKey)))
                    grid.setTextMatrix(row, *col, (*texts).*field.text);
        }
    return (bench::CpuTimeMs() - start) / (kRounds * double(frames.size()));
}

// CPU time of one wake-up of the user-interface thread's event loop for a timer that
// does nothing, in this program on this machine: the floor under every timer tick,
// reply notice and receive wait of a request. Measured before the windows open, so
// that nothing else runs meanwhile. A thread that slept longer costs more to wake
// (the core has gone idle, the caches have cooled), so the sleep between wake-ups is
// given: a few ms as between a request and its reply, or as long as a tick.
double emptyWakeUpMs(int sleepMs, int wakeUps)
{
    QEventLoop loop;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    int count = 0;
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        if (++count == wakeUps)
            loop.quit();
    });
    const double start = bench::CpuTimeMs();
    timer.start(sleepMs);
    loop.exec();
    return (bench::CpuTimeMs() - start) / wakeUps;
}

struct MasterFigures {
    int requests = 0;
    int answered = 0;
    double cpuMs = 0;
    double wallMs = 0;
    long wakeUps = 0;
    double perRequestMs() const { return cpuMs / std::max(1, requests); }
};

// The minimal libmodbus master over a bus of its own of the same simulator: unpaced
// (tickMs 0), or paced like the program (send, wait 100 ms, read, sleep to the tick).
std::optional<MasterFigures> runReferenceMaster(const QString &home, const QList<int> &ids, int rounds, int tickMs)
{
    const QString link = QDir(home).filePath(QStringLiteral("dosdevices/reference"));
    ctrlsim::SimulatorProcess bus(ctrlsim::SimulatorProcess::busArguments(link, ids));
    if (!bus.start())
        return std::nullopt;
    QProcess master;
    QStringList arguments{QFileInfo(link).canonicalFilePath(), QString::number(ids.size()), QString::number(rounds)};
    if (tickMs > 0)
        arguments << QString::number(tickMs);
    master.start(QStringLiteral(MODBUS_MASTER_PATH), arguments);
    if (!master.waitForFinished(600000) || master.exitCode() != 0)
        return std::nullopt;
    static const QRegularExpression line(
        QStringLiteral(R"(requests (\d+) answered (\d+) cpu_ms ([\d.]+) wall_ms ([\d.]+) wakeups (\d+))"));
    const auto m = line.match(QString::fromLatin1(master.readAllStandardOutput()));
    if (!m.hasMatch())
        return std::nullopt;
    return MasterFigures{m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toDouble(),
                         m.captured(4).toDouble(), m.captured(5).toLong()};
}

// Every window timer of the program, for starting them anew at another time scale.
std::vector<platform::WinTimer *> allWindowTimers()
{
    std::vector<platform::WinTimer *> timers;
    for (QWidget *window : QApplication::topLevelWidgets())
        for (platform::WinTimer *timer : window->findChildren<platform::WinTimer *>())
            timers.push_back(timer);
    return timers;
}

struct IdleFigures {
    double seconds = 0;
    ProgramCpu cpu;
    long events = 0;
    QString sources;
    QString focus;
};

// Where the keyboard focus is: a focused text box blinks its caret.
QString focusText()
{
    const QWidget *focus = QApplication::focusWidget();
    if (!focus)
        return QStringLiteral("nowhere");
    QString text = QLatin1String(focus->metaObject()->className());
    for (const QWidget *w = focus->parentWidget(); w; w = w->parentWidget())
        if (!w->windowTitle().isEmpty()) {
            text += QStringLiteral(" in \"%1\"").arg(w->windowTitle());
            break;
        }
    return text + (focus->isVisible() ? QStringLiteral(" (shown)") : QStringLiteral(" (hidden)"));
}

// The program left alone as an operator leaves it: every window loaded, the poller
// counting its idle seconds (the count made too long to run out), and every window
// timer at its real interval. The bench's own waiting costs the loop one timer.
IdleFigures measureIdle(bench::TimedApplication &app, monitoring::FrmGlobalMonitoring &poller, int seconds)
{
    for (platform::WinTimer *timer : {poller.Timer1, poller.Timer3, poller.Timer4})
        timer->setEnabled(false);
    poller.setPollInterval(1 << 24);
    poller.Timer2->setEnabled(true);
    qputenv("LUMARO_TIME_SCALE", "1");
    for (platform::WinTimer *timer : allWindowTimers()) {
        // A new interval starts a new countdown, now at the real scale.
        const int interval = timer->interval();
        timer->setInterval(0);
        timer->setInterval(interval);
    }
    runUntil([] { return false; }, 2000, 0);  // a request still out is answered
    app.resetStall();
    const ProgramCpu start = ProgramCpu::now();
    QElapsedTimer wall;
    wall.start();
    runUntil([] { return false; }, seconds * 1000, 0);
    return {wall.elapsed() / 1e3, ProgramCpu::now() - start, app.events(), app.busiestSources(8), focusText()};
}

}  // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    bench::TimedApplication app(argc, argv);
    const Settings settings = readArguments(app);

    QTemporaryDir home;
    qputenv("LUMARO_HOME", home.path().toLocal8Bit());
    qputenv("LUMARO_TIME_SCALE", settings.scale.toLatin1());
    QDir(home.path()).mkpath(QStringLiteral("dosdevices"));
    core::IniPath = QDir(home.path()).filePath(QStringLiteral("MSCON.DLL"));
    core::CheckDatabase();
    platform::setMessageHandler([](const platform::MessageRequest &) { return platform::MessageAnswer::Ok; });

    std::vector<std::unique_ptr<ctrlsim::SimulatorProcess>> buses;
    QStringList ports;
    QStringList names;
    QList<int> ids;
    for (int id = 1; id <= settings.stations; ++id)
        ids << id;
    for (int b = 1; b <= settings.buses; ++b) {
        const QString link = QDir(home.path()).filePath(QStringLiteral("dosdevices/com%1").arg(b));
        buses.push_back(std::make_unique<ctrlsim::SimulatorProcess>(ctrlsim::SimulatorProcess::busArguments(link, ids)));
        if (!buses.back()->start()) {
            std::fprintf(stderr, "the simulator of COM%d did not start\n", b);
            return 1;
        }
        ports << QStringLiteral("COM%1,9600").arg(b);
        for (int id : ids) {
            core::StationRecord station;
            station.StationName = QStringLiteral("站%1-%2").arg(b).arg(id, 2, 10, QLatin1Char('0'));
            station.Port = ports.back();
            station.DeviceID = QString::number(id);
            core::InsertStation(station);
            names << station.StationName;
        }
    }
    core::savePorts(ports);
    core::PutIniString(QStringLiteral("Maintenance Record"), QStringLiteral("Read Interval"),
                       QString::number(settings.interval));

    const int tickMs = platform::WinTimer::scaled(1000);
    const int stations = settings.buses * settings.stations;
    std::printf("poller bench: %d buses x %d stations, tick %d ms (scale %s), read interval %d s\n", settings.buses,
                settings.stations, tickMs, qPrintable(settings.scale), settings.interval);
    std::printf("serial lock folder: %s\n", qPrintable(lockFolderText()));
    std::unique_ptr<bench::DiskWriter> writer;
    if (settings.diskWriter) {
        writer = std::make_unique<bench::DiskWriter>(home.path());
        std::printf("disk writer: 64 MiB written and synced every second in %s\n", qPrintable(home.path()));
    }

    const double shortWakeUp = emptyWakeUpMs(5, 200);
    const double tickWakeUp = emptyWakeUpMs(100, 30);
    core::CurrentUser = QStringLiteral("administrator");
    auto *main = new core::FrmMDI;
    core::RegisterProgramWindows(main);
    main->show();
    main->Load();
    auto *poller = core::Windows::get<monitoring::FrmGlobalMonitoring>();

    bench::PauseProbe machine;
    QElapsedTimer wall;
    wall.start();
    app.resetStall();
    const ProgramCpu cpuAtStart = ProgramCpu::now();
    const int discoveryTimeout = (3 * stations + 20) * tickMs * 2;
    if (!runUntil([&] { return main->logText().contains(QStringLiteral("刷新所有站点成功")); }, discoveryTimeout)) {
        std::fprintf(stderr, "discovery did not end in time\n");
        return 1;
    }
    std::printf("discovery: %d of %d stations answering, %.1f s (%.1f ticks), CPU %.0f ms, longest event-loop stall "
                "%.2f ms\n",
                answeringRows(*poller->VsFList1), stations, wall.elapsed() / 1e3, double(wall.elapsed()) / tickMs,
                (ProgramCpu::now() - cpuAtStart).total(), app.longestStallMs());

    int cycleStarts = 0;
    QObject::connect(poller, &monitoring::FrmGlobalMonitoring::cycleStarted, [&] { ++cycleStarts; });
    const int expectedTicks = (settings.interval + 1) + 2 * (stations + 1);
    const int cycleTimeout = expectedTicks * tickMs * 3;
    if (!runUntil([&] { return cycleStarts >= 1; }, cycleTimeout)) {
        std::fprintf(stderr, "no poll cycle started\n");
        return 1;
    }
    double worstStall = 0;
    ProgramCpu allCycles;
    long eventsInCycles = 0;
    double cyclesWallMs = 0;
    for (int c = 1; c <= settings.cycles; ++c) {
        const auto before = dataSlotsOf(*poller->VsFList1);
        const ProgramCpu cpu = ProgramCpu::now();
        wall.restart();
        app.resetStall();
        machine.reset();
        if (!runUntil([&] { return cycleStarts >= c + 1; }, cycleTimeout, 0, poller)) {
            std::fprintf(stderr, "cycle %d did not end in time\n", c);
            return 1;
        }
        const ProgramCpu used = ProgramCpu::now() - cpu;
        allCycles += used;
        cyclesWallMs += wall.elapsed();
        worstStall = std::max(worstStall, app.longestStallMs());
        eventsInCycles += app.events();
        std::printf("cycle %d: %.1f s (%.1f ticks, expected %d), %d of %d rows refreshed, CPU %.0f ms (%.3f ms per "
                    "request: user-interface thread %.3f, serial I/O thread %.3f)\n",
                    c, wall.elapsed() / 1e3, double(wall.elapsed()) / tickMs, expectedTicks,
                    refreshedRows(before, *poller->VsFList1), stations, used.total(),
                    used.total() / (2.0 * stations), used.ui / (2.0 * stations), used.io / (2.0 * stations));
        std::printf("  event loop: longest stall %.2f ms, %.2f ms of it computing (%s); %ld of %ld events over 10 ms\n",
                    app.longestStallMs(), app.longestStallCpuMs(), qPrintable(app.longestStallWhat()),
                    app.eventsOver10Ms(), app.events());
        std::printf("  events most often: %s\n", qPrintable(app.busiestSources(8)));
        for (const QString &slow : app.slowEvents())
            std::printf("  over 5 ms: %s\n", qPrintable(slow));
        std::printf("  wake-ups per request: user-interface thread %.2f, serial I/O thread %.2f\n",
                    used.uiSleeps / (2.0 * stations), used.ioSleeps / (2.0 * stations));
        std::printf("  machine: a fixed 0.3 ms slice of work on a thread of its own took up to %.2f ms meanwhile\n",
                    machine.longestSliceMs());
        if (writer)
            std::printf("  disk writer: %d rounds so far, longest sync %.0f ms\n", writer->rounds(),
                        writer->longestSyncMs());
    }
    writer.reset();
    const double requests = 2.0 * stations * settings.cycles;
    const double perRequest = allCycles.total() / requests;
    // What the program costs while the poller sends nothing: its own timers stopped,
    // the other windows' timers (clocks, blinking, the caret) run on as in the cycles.
    for (platform::WinTimer *timer : {poller->Timer1, poller->Timer2, poller->Timer3, poller->Timer4})
        timer->setEnabled(false);
    runUntil([] { return false; }, 4 * tickMs);  // a request still out is answered
    const ProgramCpu quietStart = ProgramCpu::now();
    wall.restart();
    runUntil([] { return false; }, 100 * tickMs, 0);
    const double quietSeconds = std::max<qint64>(1, wall.elapsed()) / 1e3;
    const double quietShare = cyclesWallMs / 1e3 / quietSeconds;
    const ProgramCpu quiet = ProgramCpu::now() - quietStart;
    // Every request makes the two look-ups; half of them (the live-data pass) bring a
    // live block to decode, the load-mode replies only a flag.
    const double lookUp = lookUpMsPerRequest(names);
    const double decoding = decodingMsPerReply(*poller->VsFList1) / 2;
    std::printf("CPU per request: %.3f ms: look-up %.4f, decoding %.4f, I/O and the rest %.3f (request frames, "
                "channel, timers, event loop; %.3f of it on the serial I/O thread)\n",
                perRequest, lookUp, decoding, perRequest - lookUp - decoding, allCycles.io / requests);
    const double withoutRequests = quiet.total() * quietShare / requests;
    std::printf("  without a request (the poller's timers stopped, %.1f s at the bench's scale): %.3f ms CPU a second "
                "(user-interface thread %.3f, serial I/O thread %.3f), %.1f and %.1f wake-ups a second; in a request's "
                "time %.3f ms\n",
                quietSeconds, quiet.total() / quietSeconds, quiet.ui / quietSeconds, quiet.io / quietSeconds,
                quiet.uiSleeps / quietSeconds, quiet.ioSleeps / quietSeconds, withoutRequests);
    std::printf("  the requests themselves: %.3f ms CPU per request, %.2f wake-ups of the user-interface thread and "
                "%.2f of the serial I/O thread\n",
                perRequest - withoutRequests, (allCycles.uiSleeps - quiet.uiSleeps * quietShare) / requests,
                (allCycles.ioSleeps - quiet.ioSleeps * quietShare) / requests);
    std::printf("an empty wake-up of the user-interface thread's event loop costs %.3f ms of CPU here after 5 ms of "
                "sleep, %.3f ms after 100 ms (before the windows open); the user-interface thread had %.1f events and "
                "%.2f wake-ups per request, the serial I/O thread %.2f wake-ups\n",
                shortWakeUp, tickWakeUp, double(eventsInCycles) / requests, allCycles.uiSleeps / requests,
                allCycles.ioSleeps / requests);
    if (settings.referenceRounds > 0) {
        const auto unpaced = runReferenceMaster(home.path(), ids, settings.referenceRounds, 0);
        const auto paced = runReferenceMaster(home.path(), ids, 1, tickMs);
        if (unpaced)
            std::printf("reference, unpaced: a minimal libmodbus master on a bus of its own of the same simulator, "
                        "%d requests (%d answered) in %.1f s: %.4f ms CPU per request, %.2f wake-ups\n",
                        unpaced->requests, unpaced->answered, unpaced->wallMs / 1e3, unpaced->perRequestMs(),
                        double(unpaced->wakeUps) / std::max(1, unpaced->requests));
        if (paced)
            std::printf("reference, paced like the program (send, wait 100 ms, read, sleep to the %d ms tick): %d "
                        "requests (%d answered) in %.1f s: %.4f ms CPU per request, %.2f wake-ups; ours is %.1f times "
                        "that (goal 4), the requests themselves %.1f times\n",
                        tickMs, paced->requests, paced->answered, paced->wallMs / 1e3, paced->perRequestMs(),
                        double(paced->wakeUps) / std::max(1, paced->requests), perRequest / paced->perRequestMs(),
                        (perRequest - withoutRequests) / paced->perRequestMs());
        if (!unpaced || !paced)
            std::printf("reference: the libmodbus master did not run\n");
    }
    std::printf("longest event-loop stall during a cycle: %.2f ms (goal 5 ms)\n", worstStall);
    std::printf("peak resident memory: %.1f MiB\n", bench::PeakResidentMiB());
    if (settings.idleSeconds > 0) {
        const IdleFigures idle = measureIdle(app, *poller, settings.idleSeconds);
        std::printf("idle, every window loaded, the poller in its idle count, real time scale, %.1f s: %.3f ms CPU a "
                    "second (goal 1; user-interface thread %.3f, serial I/O thread %.3f), %.2f wake-ups a second of "
                    "the user-interface thread (goal 3), %.2f of the serial I/O thread\n",
                    idle.seconds, idle.cpu.total() / idle.seconds, idle.cpu.ui / idle.seconds,
                    idle.cpu.io / idle.seconds, idle.cpu.uiSleeps / idle.seconds, idle.cpu.ioSleeps / idle.seconds);
        std::printf("  events: %ld (%s); keyboard focus: %s\n", idle.events, qPrintable(idle.sources),
                    qPrintable(idle.focus));
    }
    delete main;
    core::Windows::reset();
    return 0;
}
