// The history viewer reading a controller's days against a simulated bus, with the
// poller running beside it: how long the read takes against the 150 ms tick that paces
// it, and how long the user-interface event loop ever stalls meanwhile.
//
//     bench/history [--days 1825] [--scale 0.2] [--interval 10] [--shown] [--export-only]
//
// A stall is the longest time the event loop spent on one event (see TimedApplication).
// Every event over 5 ms is listed at the end with its time since the read began, the
// monotonic clock (to find it in a `perf record -k CLOCK_MONOTONIC` profile) and what
// received it: for a window timer, the window that owns it and the timer's interval;
// with it, how much of it the thread computed in user space and in the kernel, its page
// faults and how often it was preempted. The event that ended the read (the last day
// written into the full grid, the log line) is shown apart, and after the read the
// export of the whole grid is timed: both are work done once at the grid's full size.

#include "app/core/CoreState.h"
#include "app/core/FrmMDI.h"
#include "app/core/MainWindowLink.h"
#include "app/core/PortList.h"
#include "app/core/ProgramWindows.h"
#include "app/core/Settings.h"
#include "app/core/StationTable.h"
#include "app/core/Startup.h"
#include "app/core/Windows.h"
#include "app/history/FrmHlstoryMonitoring.h"
#include "app/history/HistoryCsv.h"
#include "bench/poll/PauseProbe.h"
#include "bench/poll/ProcessUsage.h"
#include "bench/poll/TimedApplication.h"
#include "platform/base/MessageBox.h"
#include "platform/base/WinTimer.h"
#include "platform/grid/FlexGrid.h"
#include "tools/ctrlsim/testing/SimulatorProcess.h"

#include <QCommandLineParser>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QPushButton>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <optional>
#include <vector>

#include <sys/resource.h>

using namespace lumaro;
using bench::runUntil;

namespace {

constexpr int kTickMs = 150;
constexpr qint64 kListedEventNs = 5'000'000;

struct ThreadUsage {
    qint64 userUs = 0;
    qint64 systemUs = 0;
    long minorFaults = 0;
    long involuntarySwitches = 0;
};

ThreadUsage threadUsage()
{
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return {qint64(u.ru_utime.tv_sec) * 1'000'000 + u.ru_utime.tv_usec,
            qint64(u.ru_stime.tv_sec) * 1'000'000 + u.ru_stime.tv_usec, u.ru_minflt, u.ru_nivcsw};
}

ThreadUsage operator-(const ThreadUsage &a, const ThreadUsage &b)
{
    return {a.userUs - b.userUs, a.systemUs - b.systemUs, a.minorFaults - b.minorFaults,
            a.involuntarySwitches - b.involuntarySwitches};
}

qint64 monotonicNs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// The timing application that also keeps every slow event of the event loop itself.
class SlowEventLog : public bench::TimedApplication {
public:
    using TimedApplication::TimedApplication;

    struct SlowEvent {
        qint64 startNs;
        qint64 tookNs;
        int type;
        const void *receiver;
        const char *receiverClass;
        QString receiverName;
        const char *parentClass;
        int interval;
        ThreadUsage usage;
    };

    bool notify(QObject *receiver, QEvent *event) override
    {
        if (m_nested || QThread::currentThread() != thread())
            return TimedApplication::notify(receiver, event);
        SlowEvent slow{monotonicNs(), 0, int(event->type()), receiver,
                       receiver ? receiver->metaObject()->className() : "?",
                       receiver ? receiver->objectName() : QString(),
                       receiver && receiver->parent() ? receiver->parent()->metaObject()->className() : nullptr,
                       -1, {}};
        if (const auto *timer = qobject_cast<const QTimer *>(receiver))
            slow.interval = timer->interval();
        const ThreadUsage before = threadUsage();
        const bool wasRunning = m_running && m_running();
        m_nested = true;
        const bool handled = TimedApplication::notify(receiver, event);
        m_nested = false;
        slow.tookNs = monotonicNs() - slow.startNs;
        const bool ended = wasRunning && !m_running();
        if ((slow.tookNs > kListedEventNs && m_listing) || ended)
            slow.usage = threadUsage() - before;
        if (slow.tookNs > kListedEventNs && m_listing)
            m_slow.push_back(slow);
        if (ended)
            m_ending = slow;
        return handled;
    }

    // The work watched: the event during which it stops running is kept apart.
    void watch(std::function<bool()> running) { m_running = std::move(running); }
    const std::optional<SlowEvent> &endingEvent() const { return m_ending; }

    void startListing()
    {
        m_slow.clear();
        m_listing = true;
        m_startNs = monotonicNs();
    }

    // Prints the slow events; a QTimer that lies inside a window timer is named by
    // the window that owns it.
    void printSlowEvents() const
    {
        std::printf("events over %.0f ms: %zu\n", kListedEventNs / 1e6, m_slow.size());
        for (const SlowEvent &e : m_slow)
            std::printf("  %s\n", qPrintable(describe(e)));
    }

    QString describe(const SlowEvent &e) const
    {
        std::vector<const platform::WinTimer *> timers;
        for (QWidget *top : topLevelWidgets())
            for (const platform::WinTimer *t : top->findChildren<platform::WinTimer *>())
                timers.push_back(t);
        QString what = QStringLiteral("%1 \"%2\"").arg(QLatin1String(e.receiverClass), e.receiverName);
        if (e.interval >= 0)
            what += QStringLiteral(" (interval %1 ms)").arg(e.interval);
        if (e.parentClass)
            what += QStringLiteral(" of a %1").arg(QLatin1String(e.parentClass));
        for (const platform::WinTimer *t : timers) {
            const auto *begin = reinterpret_cast<const char *>(t);
            const auto *at = static_cast<const char *>(e.receiver);
            if (at >= begin && at < begin + sizeof(platform::WinTimer))
                what += QStringLiteral(" in a %1 ms window timer of %2")
                            .arg(t->interval())
                            .arg(QLatin1String(t->parent() ? t->parent()->metaObject()->className() : "?"));
        }
        return QString::asprintf("at %.3f s (monotonic %.6f s): %.2f ms (user %.1f ms, system %.1f ms, %ld page "
                                 "faults, %ld times preempted), event %d to %s",
                                 (e.startNs - m_startNs) / 1e9, e.startNs / 1e9, e.tookNs / 1e6,
                                 e.usage.userUs / 1e3, e.usage.systemUs / 1e3, e.usage.minorFaults,
                                 e.usage.involuntarySwitches, e.type, qPrintable(what));
    }

private:
    bool m_nested = false;
    bool m_listing = false;
    std::function<bool()> m_running;
    std::optional<SlowEvent> m_ending;
    qint64 m_startNs = 0;
    std::vector<SlowEvent> m_slow;
};

// Times the steps of the export of the whole grid apart — reading the grid's texts,
// making the GBK text, writing the file, the log line — and then the export itself, a
// click of the operator's.
void timeExport(history::FrmHlstoryMonitoring *viewer, const QString &csv)
{
    const platform::FlexGrid &grid = *viewer->VsFList1;
    viewer->chooseSaveFile = [csv](QWidget *) { return csv; };
    QElapsedTimer clock;
    clock.start();
    std::vector<QStringList> rows;
    for (int r = 0; r < grid.rows(); ++r) {
        QStringList cells;
        for (int c = 0; c < grid.cols(); ++c)
            cells << grid.textMatrix(r, c);
        rows.push_back(cells);
    }
    const double readMs = clock.nsecsElapsed() / 1e6;
    clock.restart();
    const QByteArray bytes = history::HistoryCsvText(rows);
    const double textMs = clock.nsecsElapsed() / 1e6;
    clock.restart();
    QSaveFile file(csv);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    file.commit();
    const double writeMs = clock.nsecsElapsed() / 1e6;
    clock.restart();
    core::AppendLogLine(QStringLiteral("保存历史信息成功"));
    const double logMs = clock.nsecsElapsed() / 1e6;
    const auto *main = qobject_cast<const core::FrmMDI *>(viewer->window());
    const ThreadUsage before = threadUsage();
    clock.restart();
    viewer->Command8->click();
    const double wholeMs = clock.nsecsElapsed() / 1e6;
    const ThreadUsage used = threadUsage() - before;
    const qsizetype logLines = main ? main->logText().count(u'\n') + 1 : 0;
    std::printf("export of the %d rows: %.2f ms (limit of a stall 10 ms; user %.1f ms, system %.1f ms), %lld bytes; "
                "before it, apart: grid texts %.2f ms, GBK text %.2f ms, file %.2f ms, the log line %.2f ms (log of %lld "
                "lines)\n",
                grid.rows(), wholeMs, used.userUs / 1e3, used.systemUs / 1e3,
                static_cast<long long>(QFileInfo(csv).size()), readMs, textMs, writeMs, logMs,
                static_cast<long long>(logLines));
}

}  // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    SlowEventLog app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption daysOption(QStringLiteral("days"), QStringLiteral("Days back to read."), QStringLiteral("n"),
                                        "1825");
    const QCommandLineOption scaleOption(QStringLiteral("scale"), QStringLiteral("LUMARO_TIME_SCALE of the windows."),
                                         QStringLiteral("factor"), "0.2");
    const QCommandLineOption intervalOption(QStringLiteral("interval"),
                                            QStringLiteral("The logger's read interval in seconds (the poller's pace)."),
                                            QStringLiteral("s"), "10");
    const QCommandLineOption shownOption(QStringLiteral("shown"),
                                         QStringLiteral("The viewer is open in a 1600 x 1000 main window during the read."));
    const QCommandLineOption exportOption(
        QStringLiteral("export-only"),
        QStringLiteral("No read: the grid is filled with the days at once and only its export is timed."));
    parser.addOptions({daysOption, scaleOption, intervalOption, shownOption, exportOption});
    parser.process(app);
    const int days = std::clamp(parser.value(daysOption).toInt(), 1, 1825);

    QTemporaryDir home;
    qputenv("LUMARO_HOME", home.path().toLocal8Bit());
    qputenv("LUMARO_TIME_SCALE", parser.value(scaleOption).toLatin1());
    QDir(home.path()).mkpath(QStringLiteral("dosdevices"));
    core::IniPath = QDir(home.path()).filePath(QStringLiteral("MSCON.DLL"));
    core::CheckDatabase();
    // Every box is taken as the operator's yes: the export replaces the file it timed apart.
    platform::setMessageHandler([](const platform::MessageRequest &request) {
        return request.buttons == platform::MessageButtons::YesNo ? platform::MessageAnswer::Yes
                                                                  : platform::MessageAnswer::Ok;
    });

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
    if (parser.isSet(shownOption)) {
        main->resize(1600, 1000);
        main->ShowChild(viewer);
    }
    viewer->Combo1->setCurrentIndex(0);
    emit viewer->Combo1->activated(0);
    runUntil([] { return false; }, 500);

    if (parser.isSet(exportOption)) {
        // Texts as a read leaves them: each day's ten values in its row, ticked.
        platform::FlexGrid &grid = *viewer->VsFList1;
        grid.setRows(days + 2);
        for (int r = 1; r < grid.rows(); ++r) {
            grid.setTextMatrix(r, 0, QStringLiteral("-1"));
            grid.setTextMatrix(r, 1, QString::number(days + 1 - r));
            for (int c = 2; c < grid.cols(); ++c)
                grid.setTextMatrix(r, c, QString::number(r * 0.37 + c, 'f', 2));
        }
        for (int run = 0; run < 3; ++run)
            timeExport(viewer, QDir(home.path()).filePath(QStringLiteral("history.csv")));
        delete main;
        core::Windows::reset();
        return 0;
    }

    std::printf("history bench: %d days back from one of three controllers on one bus, poller read interval %s s "
                "(scale %s), the viewer %s\n",
                days, qPrintable(parser.value(intervalOption)), qPrintable(parser.value(scaleOption)),
                parser.isSet(shownOption) ? "open on screen" : "not shown");
    bench::PauseProbe machine;
    QElapsedTimer wall;
    app.resetStall();
    app.watch([viewer] { return viewer->isReading(); });
    app.startListing();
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
    if (app.endingEvent())
        std::printf("the event that ended the read (the last day into the grid of %d rows, the log line; limit 10 ms): "
                    "%s\n",
                    days + 2, qPrintable(app.describe(*app.endingEvent())));
    app.printSlowEvents();

    timeExport(viewer, QDir(home.path()).filePath(QStringLiteral("history.csv")));
    delete main;
    core::Windows::reset();
    return 0;
}
