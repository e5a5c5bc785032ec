#include "report/StopSignals.h"

#include <QApplication>
#include <QDialog>
#include <QMetaObject>

#include <atomic>
#include <chrono>
#include <csignal>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <unistd.h>

#include <sql.h>

namespace lumaro::report::stopSignals {
namespace {

std::atomic<int> g_signal{0};
std::mutex g_statementMutex;
SQLHANDLE g_statement = nullptr;
// The application is named by main while it lives; posting to it happens under the lock,
// so it cannot go away half-way through a post.
std::mutex g_applicationMutex;
QCoreApplication *g_application = nullptr;
// Held while the end runs, so that whatever it reaches stays until it is done.
std::mutex g_endMutex;
std::function<void()> g_endAtOnce;

constexpr auto graceAfterSignal = std::chrono::seconds(60);
constexpr auto cancelInterval = std::chrono::milliseconds(200);

sigset_t stopSet()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    return set;
}

void closeActiveBox()
{
    if (QWidget *box = QApplication::activeModalWidget()) {
        if (auto *dialog = qobject_cast<QDialog *>(box))
            dialog->reject();
        else
            box->close();
    }
}

[[noreturn]] void endWith(int number)
{
    std::signal(number, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, number);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    std::raise(number);
    ::_exit(128 + number);
}

// The end at once: what was named to go first (the office and its profile), then the
// process by the signal.
[[noreturn]] void endAtOnce(int number)
{
    {
        std::lock_guard lock(g_endMutex);
        if (g_endAtOnce)
            g_endAtOnce();
    }
    endWith(number);
}

// A further signal within the interval, or 0.
int nextSignal(const sigset_t &set, std::chrono::milliseconds interval)
{
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(interval);
    const timespec wait{time_t(seconds.count()), long(std::chrono::nanoseconds(interval - seconds).count())};
    const int number = sigtimedwait(&set, nullptr, &wait);
    return number > 0 ? number : 0;
}

void waitForSignals()
{
    const sigset_t set = stopSet();
    int number = 0;
    while (sigwait(&set, &number) != 0) {
    }
    g_signal = number;
    {
        std::lock_guard lock(g_applicationMutex);
        if (g_application)
            QMetaObject::invokeMethod(g_application, &closeActiveBox, Qt::QueuedConnection);
    }
    // ODBC lets another thread cancel a statement that is executing. A cancel that came
    // while the statement was only about to start does nothing, so it is repeated while
    // the run still names a statement. Whoever signals again does not want to wait for
    // the orderly end.
    const auto deadline = std::chrono::steady_clock::now() + graceAfterSignal;
    while (std::chrono::steady_clock::now() < deadline) {
        {
            std::lock_guard lock(g_statementMutex);
            if (g_statement)
                SQLCancel(g_statement);
        }
        if (const int again = nextSignal(set, cancelInterval))
            endAtOnce(again);
    }
    endAtOnce(number);
}

}  // namespace

void install()
{
    const sigset_t set = stopSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::thread(waitForSignals).detach();
}

bool requested()
{
    return g_signal != 0;
}

int signalNumber()
{
    return g_signal;
}

void setRunningStatement(void *statement)
{
    std::lock_guard lock(g_statementMutex);
    g_statement = statement;
}

void setApplication(QCoreApplication *application)
{
    std::lock_guard lock(g_applicationMutex);
    g_application = application;
}

void setEndAtOnce(std::function<void()> end)
{
    std::lock_guard lock(g_endMutex);
    g_endAtOnce = std::move(end);
}

void endBySignal()
{
    endWith(g_signal != 0 ? int(g_signal) : SIGTERM);
}

}  // namespace lumaro::report::stopSignals
