// The poller against several simulated buses full of controllers, time-scaled: how
// long the user-interface event loop ever stalls during a poll cycle, the CPU time a
// cycle costs and the peak memory of the whole program.
//
//     bench/poll [--buses 4] [--stations 60] [--scale 0.15] [--cycles 1] [--interval 1]
//
// A stall is the longest time the event loop spent on one event (see
// TimedApplication); the CPU time is the whole process's, the simulators apart.

#include "app/core/CoreState.h"
#include "app/core/FrmMDI.h"
#include "app/core/PortList.h"
#include "app/core/ProgramWindows.h"
#include "app/core/Settings.h"
#include "app/core/StationTable.h"
#include "app/core/Startup.h"
#include "app/core/Windows.h"
#include "app/monitoring/FrmGlobalMonitoring.h"
#include "bench/poll/PauseProbe.h"
#include "bench/poll/ProcessUsage.h"
#include "bench/poll/TimedApplication.h"
#include "platform/base/MessageBox.h"
#include "platform/base/WinTimer.h"
#include "platform/grid/FlexGrid.h"
#include "tools/ctrlsim/testing/SimulatorProcess.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using namespace lumaro;

namespace {

struct Settings {
    int buses = 4;
    int stations = 60;
    QString scale = QStringLiteral("0.15");
    int cycles = 1;
    int interval = 1;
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
    parser.addOptions({buses, stations, scale, cycles, interval});
    parser.process(app);
    Settings s;
    s.buses = std::clamp(parser.value(buses).toInt(), 1, 16);
    s.stations = std::clamp(parser.value(stations).toInt(), 1, 247);
    s.scale = parser.value(scale);
    s.cycles = std::max(1, parser.value(cycles).toInt());
    s.interval = std::clamp(parser.value(interval).toInt(), 0, 60);
    return s;
}

// Turns the event loop until the condition holds; false when the time ran out.
bool runUntil(const std::function<bool()> &condition, int timeoutMs)
{
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (condition())
            loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    check.start(20);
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

}  // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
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
        }
    }
    core::savePorts(ports);
    core::PutIniString(QStringLiteral("Maintenance Record"), QStringLiteral("Read Interval"),
                       QString::number(settings.interval));

    const int tickMs = platform::WinTimer::scaled(1000);
    const int stations = settings.buses * settings.stations;
    std::printf("poller bench: %d buses x %d stations, tick %d ms (scale %s), read interval %d s\n", settings.buses,
                settings.stations, tickMs, qPrintable(settings.scale), settings.interval);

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
    const double cpuAtStart = bench::CpuTimeMs();
    const int discoveryTimeout = (3 * stations + 20) * tickMs * 2;
    if (!runUntil([&] { return main->logText().contains(QStringLiteral("刷新所有站点成功")); }, discoveryTimeout)) {
        std::fprintf(stderr, "discovery did not end in time\n");
        return 1;
    }
    std::printf("discovery: %d of %d stations answering, %.1f s (%.1f ticks), CPU %.0f ms, longest event-loop stall "
                "%.2f ms\n",
                answeringRows(*poller->VsFList1), stations, wall.elapsed() / 1e3, double(wall.elapsed()) / tickMs,
                bench::CpuTimeMs() - cpuAtStart, app.longestStallMs());

    int cycleStarts = 0;
    QObject::connect(poller, &monitoring::FrmGlobalMonitoring::cycleStarted, [&] { ++cycleStarts; });
    const int expectedTicks = (settings.interval + 1) + 2 * (stations + 1);
    const int cycleTimeout = expectedTicks * tickMs * 3;
    if (!runUntil([&] { return cycleStarts >= 1; }, cycleTimeout)) {
        std::fprintf(stderr, "no poll cycle started\n");
        return 1;
    }
    double worstStall = 0;
    for (int c = 1; c <= settings.cycles; ++c) {
        const auto before = dataSlotsOf(*poller->VsFList1);
        const double cpu = bench::CpuTimeMs();
        wall.restart();
        app.resetStall();
        machine.reset();
        if (!runUntil([&] { return cycleStarts >= c + 1; }, cycleTimeout)) {
            std::fprintf(stderr, "cycle %d did not end in time\n", c);
            return 1;
        }
        const double cpuMs = bench::CpuTimeMs() - cpu;
        worstStall = std::max(worstStall, app.longestStallMs());
        std::printf("cycle %d: %.1f s (%.1f ticks, expected %d), %d of %d rows refreshed, CPU %.0f ms (%.2f ms per "
                    "request)\n",
                    c, wall.elapsed() / 1e3, double(wall.elapsed()) / tickMs, expectedTicks,
                    refreshedRows(before, *poller->VsFList1), stations, cpuMs, cpuMs / (2.0 * stations));
        std::printf("  event loop: longest stall %.2f ms, %.2f ms of it computing (%s); %ld of %ld events over 10 ms\n",
                    app.longestStallMs(), app.longestStallCpuMs(), qPrintable(app.longestStallWhat()),
                    app.eventsOver10Ms(), app.events());
        std::printf("  machine: a fixed 0.3 ms slice of work on a thread of its own took up to %.2f ms meanwhile\n",
                    machine.longestSliceMs());
    }
    std::printf("longest event-loop stall during a cycle: %.2f ms (limit 10 ms)\n", worstStall);
    std::printf("peak resident memory: %.1f MiB\n", bench::PeakResidentMiB());
    delete main;
    core::Windows::reset();
    return 0;
}
