// The station loader over a large station table: how long the main window takes from
// its load step until the loader has walked every port, and how long the user-interface
// event loop ever stalls meanwhile (the longest single event, see TimedApplication).
//
//     bench/stations [--stations 100000] [--ports 4] [--addresses 10] [--scale 0.2]
//
// The stations are spread evenly over the ports; on each port they share a few device
// IDs (--addresses), so most of them are reached by an address another station holds
// and are reported in the message log instead of being listed. After the loader, the
// marking that ends discovery is run once and timed as an event of its own, and then
// the reload command "刷新所有站点" is timed the same way as the first load.
//
// As a reference for the machine, a thread of its own does a fixed slice of arithmetic
// every 30 ms meanwhile and its longest slice is printed beside the figures.

#include "app/core/CoreState.h"
#include "app/core/FrmMDI.h"
#include "app/core/PortList.h"
#include "app/core/ProgramWindows.h"
#include "app/core/Settings.h"
#include "app/core/StationDatabase.h"
#include "app/core/Startup.h"
#include "app/core/StationTable.h"
#include "app/core/Windows.h"
#include "app/monitoring/FrmGlobalMonitoring.h"
#include "bench/poll/PauseProbe.h"
#include "bench/poll/TimedApplication.h"
#include "platform/base/WinTimer.h"
#include "platform/grid/FlexGrid.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPlainTextEdit>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>

using namespace lumaro;
using bench::runUntil;

namespace {

struct Settings {
    int stations = 100000;
    int ports = 4;
    int addresses = 10;
    QByteArray scale = "0.2";
};

Settings parse(const QStringList &arguments)
{
    QCommandLineParser parser;
    const QCommandLineOption stations(QStringLiteral("stations"), QStringLiteral("stations in the table"),
                                      QStringLiteral("n"), QStringLiteral("100000"));
    const QCommandLineOption ports(QStringLiteral("ports"), QStringLiteral("configured ports"), QStringLiteral("n"),
                                   QStringLiteral("4"));
    const QCommandLineOption addresses(QStringLiteral("addresses"), QStringLiteral("device IDs per port"),
                                       QStringLiteral("n"), QStringLiteral("10"));
    const QCommandLineOption scale(QStringLiteral("scale"), QStringLiteral("LUMARO_TIME_SCALE"), QStringLiteral("x"),
                                   QStringLiteral("0.2"));
    parser.addHelpOption();
    parser.addOptions({stations, ports, addresses, scale});
    parser.process(arguments);
    Settings s;
    s.stations = std::max(1, parser.value(stations).toInt());
    s.ports = std::clamp(parser.value(ports).toInt(), 1, 64);
    s.addresses = std::clamp(parser.value(addresses).toInt(), 1, 247);
    s.scale = parser.value(scale).toLatin1();
    return s;
}

// Writes the stations in one transaction: the table is the input here, not the thing measured.
bool fillStationTable(const Settings &s, const QStringList &portEntries)
{
    core::StationConnection connection(/*createIfMissing=*/true);
    if (!connection.isOpen() || !core::CreateStationTable(connection))
        return false;
    QSqlDatabase db = connection.database();
    db.transaction();
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral("insert into Station (StationName, Port, DeviceID) values (?, ?, ?)"));
    for (int i = 0; i < s.stations; ++i) {
        const int port = i % s.ports;
        insert.addBindValue(QStringLiteral("站点%1").arg(i + 1, 6, 10, QLatin1Char('0')));
        insert.addBindValue(portEntries[port]);
        insert.addBindValue(QString::number((i / s.ports) % s.addresses + 1));
        if (!insert.exec())
            return false;
    }
    return db.commit();
}

void printStall(const char *what, const bench::TimedApplication &app)
{
    std::printf("%s: longest event %.1f ms (%.1f ms CPU), %ld events, %ld over 10 ms\n  the longest: %s\n", what,
                app.longestStallMs(), app.longestStallCpuMs(), app.events(), app.eventsOver10Ms(),
                qPrintable(app.longestStallWhat()));
}

}  // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("LUMARO_HOME", home.path().toLocal8Bit());
    bench::TimedApplication app(argc, argv);
    const Settings s = parse(QCoreApplication::arguments());
    qputenv("LUMARO_TIME_SCALE", s.scale);

    core::IniPath = core::SettingsFilePath();
    QStringList portEntries;
    for (int p = 1; p <= s.ports; ++p)
        portEntries << QStringLiteral("COM%1,9600").arg(p);
    if (!core::savePorts(portEntries) || !fillStationTable(s, portEntries)) {
        std::fprintf(stderr, "could not write the port list or the station table in %s\n", qPrintable(home.path()));
        return 1;
    }
    core::CurrentUser = core::kAdministrator;
    std::printf("%d stations on %d ports, %d device IDs per port\n", s.stations, s.ports, s.addresses);

    bench::PauseProbe machine;
    auto *main = new core::FrmMDI;
    core::RegisterProgramWindows(main);
    main->show();
    QCoreApplication::processEvents();

    app.resetStall();
    machine.reset();
    QElapsedTimer clock;
    clock.start();
    QTimer::singleShot(0, main, [main] { main->Load(); });
    const bool loaded = runUntil([&] { return main->PortCounter > 0 && !main->Timer2->isEnabled(); }, 3'600'000, 5);
    const double loadMs = clock.nsecsElapsed() / 1e6;
    // Discovery would ask every listed station on ports that do not exist; the marking
    // that ends it is run once below instead.
    core::Windows::get<monitoring::FrmGlobalMonitoring>()->Timer4->setEnabled(false);
    if (!loaded) {
        std::fprintf(stderr, "the loader did not finish within an hour\n");
        return 1;
    }
    std::printf("load: %.0f ms from the load step to the loader's last tick, %d stations listed, log %lld characters\n",
                loadMs, core::Windows::get<monitoring::FrmGlobalMonitoring>()->VsFList1->rows() - 1,
                static_cast<long long>(main->logText().size()));
    printStall("loading", app);
    // Discovery's first request looks a station up: the copy it answers from is read by now.
    clock.restart();
    core::GetPortByStation(QStringLiteral("站点%1").arg(1, 6, 10, QLatin1Char(u'0')));
    std::printf("first look-up after the load: %.2f ms\n", clock.nsecsElapsed() / 1e6);

    app.resetStall();
    QTimer::singleShot(0, main, [main] { main->setStationEnabled(); });
    runUntil([&] { return main->logText().endsWith(QStringLiteral("刷新所有站点成功")); }, 600'000, 5);
    QCoreApplication::processEvents();
    printStall("marking", app);

    // "刷新所有站点": the reload reads the stations' look-ups afresh, then loads again.
    app.resetStall();
    clock.restart();
    bool reloaded = false;
    QTimer::singleShot(0, main, [main, &reloaded] {
        main->RefreshAllStations->trigger();
        reloaded = true;
    });
    runUntil([&] { return reloaded && main->PortCounter > 0 && !main->Timer2->isEnabled(); }, 3'600'000, 5);
    std::printf("reload: %.0f ms from the command to the loader's last tick\n", clock.nsecsElapsed() / 1e6);
    printStall("reloading", app);
    std::printf("reference: longest 0.3 ms slice of a thread of its own meanwhile %.1f ms\n", machine.longestSliceMs());

    delete main;
    core::Windows::reset();
    return 0;
}
