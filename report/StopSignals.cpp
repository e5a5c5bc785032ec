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

constexpr auto graceAfterSignal = std::chrono::seconds(60);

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

void waitForSignals()
{
    const sigset_t set = stopSet();
    int number = 0;
    while (sigwait(&set, &number) != 0) {
    }
    g_signal = number;
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, &closeActiveBox, Qt::QueuedConnection);
    // ODBC lets another thread cancel a statement that is executing. A cancel that came
    // while the statement was only about to start does nothing, so it is repeated while
    // the run still names a statement.
    const auto deadline = std::chrono::steady_clock::now() + graceAfterSignal;
    while (std::chrono::steady_clock::now() < deadline) {
        {
            std::lock_guard lock(g_statementMutex);
            if (g_statement)
                SQLCancel(g_statement);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    endBySignal();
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

void endBySignal()
{
    const int number = g_signal != 0 ? int(g_signal) : SIGTERM;
    std::signal(number, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, number);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    std::raise(number);
    ::_exit(128 + number);
}

}  // namespace lumaro::report::stopSignals
