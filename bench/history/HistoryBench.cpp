// The history viewer reading a controller's days against a simulated bus, with the
// poller running beside it: how long the read takes against the 150 ms tick that paces
// it, and how long the user-interface event loop ever stalls meanwhile.
//
//     bench/history [--days 1825] [--scale 0.2] [--interval 10]
//
// A stall is the longest time the event loop spent on one event (see TimedApplication).

#include "app/core/CoreState.h"
#include "app/core/FrmMDI.h"
#include "app/core/PortList.h"
#include "app/core/ProgramWindows.h"
#include "app/core/Settings.h"
#include "app/core/StationTable.h"
#include "app/core/Startup.h"
#include "app/core/Windows.h"
#include "app/history/FrmHlstoryMonitoring.h"
#include "bench/poll/PauseProbe.h"
#include "bench/poll/ProcessUsage.h"
#include "bench/poll/TimedApplication.h"
#include "platform/base/MessageBox.h"
#include "tools/ctrlsim/testing/SimulatorProcess.h"

#include <QCommandLineParser>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>

using namespace lumaro;

namespace {

constexpr int kTickMs = 150;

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

}  // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    bench::TimedApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption daysOption(QStringLiteral("days"), QStringLiteral("Days back to read."), QStringLiteral("n"),
                                        "1825");
    const QCommandLineOption scaleOption(QStringLiteral("scale"), QStringLiteral("LUMARO_TIME_SCALE of the windows."),
                                         QStringLiteral("factor"), "0.2");
    const QCommandLineOption intervalOption(QStringLiteral("interval"),
                                            QStringLiteral("The logger's read interval in seconds (the poller's pace)."),
                                            QStringLiteral("s"), "10");
    parser.addOptions({daysOption, scaleOption, intervalOption});
    parser.process(app);
    const int days = std::clamp(parser.value(daysOption).toInt(), 1, 1825);

    QTemporaryDir home;
    qputenv("LUMARO_HOME", home.path().toLocal8Bit());
    qputenv("LUMARO_TIME_SCALE", parser.value(scaleOption).toLatin1());
    QDir(home.path()).mkpath(QStringLiteral("dosdevices"));
    core::IniPath = QDir(home.path()).filePath(QStringLiteral("MSCON.DLL"));
    core::CheckDatabase();
    platform::setMessageHandler([](const platform::MessageRequest &) { return platform::MessageAnswer::Ok; });

    const QString link = QDir(home.path()).filePath(QStringLiteral("dosdevices/com1"));
    QStringList arguments = ctrlsim::SimulatorProcess::busArguments(link, {1, 2, 3});
    arguments << QStringLiteral("--speed") << QStringLiteral("0");
    ctrlsim::SimulatorProcess bus(arguments);
    if (!bus.start()) {
        std::fprintf(stderr, "the simulator did not start\n");
        return 1;
    }
    core::savePorts({QStringLiteral("COM1,9600")});
    for (int id = 1; id <= 3; ++id) {
        core::StationRecord station;
        station.StationName = QStringLiteral("站%1").arg(id);
        station.Port = QStringLiteral("COM1,9600");
        station.DeviceID = QString::number(id);
        core::InsertStation(station);
    }
    core::PutIniString(QStringLiteral("Maintenance Record"), QStringLiteral("Read Interval"),
                       parser.value(intervalOption));

    core::CurrentUser = QStringLiteral("administrator");
    auto *main = new core::FrmMDI;
    core::RegisterProgramWindows(main);
    main->show();
    main->Load();
    auto *viewer = core::Windows::get<history::FrmHlstoryMonitoring>();
    if (!runUntil([&] { return viewer->Combo1->count() == 3; }, 60000)) {
        std::fprintf(stderr, "discovery did not end in time\n");
        return 1;
    }
    viewer->Combo1->setCurrentIndex(0);
    emit viewer->Combo1->activated(0);
    runUntil([] { return false; }, 500);

    std::printf("history bench: %d days back from one of three controllers on one bus, poller read interval %s s "
                "(scale %s)\n",
                days, qPrintable(parser.value(intervalOption)), qPrintable(parser.value(scaleOption)));
    bench::PauseProbe machine;
    QElapsedTimer wall;
    app.resetStall();
    machine.reset();
    const double cpu = bench::CpuTimeMs();
    wall.start();
    viewer->Combo2->setEditText(QString::number(days));
    viewer->Command5->click();
    if (!runUntil([&] { return !viewer->isReading(); }, (days + 1) * kTickMs * 4 + 10000)) {
        std::fprintf(stderr, "the read did not end in time\n");
        return 1;
    }
    const double seconds = wall.elapsed() / 1e3;
    std::printf("read: %d requests in %.1f s, %.1f ms per day (the tick paces it at %d ms; floor %.1f s), %d days "
                "without a usable reply\n",
                days + 1, seconds, seconds * 1e3 / (days + 1), kTickMs, (days + 1) * kTickMs / 1e3,
                viewer->failedDays());
    std::printf("CPU %.0f ms (%.2f ms per day)\n", bench::CpuTimeMs() - cpu, (bench::CpuTimeMs() - cpu) / (days + 1));
    std::printf("event loop: longest stall %.2f ms (limit 10 ms), %.2f ms of it computing (%s); %ld of %ld events "
                "over 10 ms\n",
                app.longestStallMs(), app.longestStallCpuMs(), qPrintable(app.longestStallWhat()), app.eventsOver10Ms(),
                app.events());
    std::printf("machine: a fixed 0.3 ms slice of work on a thread of its own took up to %.2f ms meanwhile\n",
                machine.longestSliceMs());
    std::printf("peak resident memory: %.1f MiB\n", bench::PeakResidentMiB());
    delete main;
    core::Windows::reset();
    return 0;
}
