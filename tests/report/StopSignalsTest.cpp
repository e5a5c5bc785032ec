#include "report/StopSignals.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <unistd.h>

using namespace lumaro::report;

namespace {

enum Outcome { BoxClosed = 2, BoxStillOpen = 3, SignalNotTaken = 4 };

// Sends TERM to this process and waits until the signal thread has taken it; ends the
// process with SignalNotTaken when it never does.
void termAndWaitTillTaken()
{
    ::kill(::getpid(), SIGTERM);
    QDeadlineTimer taken(20'000);
    while (!stopSignals::requested() && !taken.hasExpired())
        QThread::msleep(10);
    if (!stopSignals::requested())
        std::_Exit(SignalNotTaken);
}

// In a process of its own (the signal thread ends the process it runs in): a box is open,
// the application is named to the signals or was let go of again, and TERM comes.
[[noreturn]] void signalWithABoxOpen(bool named)
{
    stopSignals::install();
    QDialog box;
    box.open();
    std::optional<ApplicationForSignals> reachable;
    reachable.emplace(*qApp);
    if (!named)
        reachable.reset();
    termAndWaitTillTaken();
    // What the signal thread posted has arrived well within this.
    QDeadlineTimer settled(2'000);
    while (box.isVisible() && !settled.hasExpired()) {
        QCoreApplication::processEvents();
        QThread::msleep(10);
    }
    std::_Exit(box.isVisible() ? BoxStillOpen : BoxClosed);
}

// In a process of its own: an end at once is named (and perhaps let go of again), one
// signal asks for the orderly end, and a second one comes while the run winds down.
[[noreturn]] void twoSignals(bool named, const QString &marker)
{
    stopSignals::install();
    std::optional<EndAtOnceForSignals> end;
    end.emplace([&marker] {
        QFile file(marker);
        if (file.open(QIODevice::WriteOnly))
            file.write("ended first");
    });
    if (!named)
        end.reset();
    termAndWaitTillTaken();
    ::kill(::getpid(), SIGINT);
    QThread::msleep(20'000);
    std::_Exit(SignalNotTaken);
}

}  // namespace

TEST(ReportStopSignals, ASecondSignalRunsTheNamedEndBeforeItEndsTheProcess)
{
    const QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const struct {
        const char *name;
        bool named;
        QByteArray marker;
    } cases[] = {
        {"named: it runs, then the second signal ends the process", true, "ended first"},
        {"let go of: the second signal ends the process alone", false, ""},
    };
    int n = 0;
    for (const auto &c : cases) {
        const QString marker = folder.filePath(QString::number(++n));
        EXPECT_EXIT(twoSignals(c.named, marker), ::testing::KilledBySignal(SIGINT), "") << c.name;
        QFile file(marker);
        EXPECT_EQ(file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray(), c.marker) << c.name;
    }
}

TEST(ReportStopSignals, TheSignalThreadReachesTheApplicationOnlyWhileItIsNamed)
{
    const struct {
        const char *name;
        bool named;
        Outcome outcome;
    } cases[] = {
        {"named: the signal closes the box", true, BoxClosed},
        {"let go of, as just before it is destroyed: nothing is posted to it", false, BoxStillOpen},
    };
    for (const auto &c : cases)
        EXPECT_EXIT(signalWithABoxOpen(c.named), ::testing::ExitedWithCode(c.outcome), "") << c.name;
}
