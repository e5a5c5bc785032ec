#include "app/core/EndSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace lumaro::core {
namespace {

constexpr int kEndSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The write end of the pipe, read by the handler: only async-signal-safe work there.
volatile sig_atomic_t g_writeEnd = -1;

extern "C" void onEndSignal(int signalNumber)
{
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    // The write end does not block: a full pipe already holds a signal to act on.
    if (g_writeEnd >= 0) {
        [[maybe_unused]] const ssize_t written = ::write(g_writeEnd, &byte, 1);
    }
    errno = savedErrno;
}

void restoreDefaults()
{
    for (const int signalNumber : kEndSignals)
        std::signal(signalNumber, SIG_DFL);
}

}  // namespace

EndSignals::EndSignals(std::function<void(int)> onSignal, QObject *parent)
    : QObject(parent), m_onSignal(std::move(onSignal))
{
    if (g_writeEnd >= 0 || ::pipe2(m_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    g_writeEnd = m_pipe[1];
    struct sigaction action {};
    action.sa_handler = onEndSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESETHAND: the first signal puts the default action back for the next one.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (const int signalNumber : kEndSignals) {
        if (::sigaction(signalNumber, &action, nullptr) != 0) {
            restoreDefaults();
            g_writeEnd = -1;
            return;
        }
    }
    m_notifier = new QSocketNotifier(m_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &EndSignals::readSignals);
}

EndSignals::~EndSignals()
{
    if (m_notifier)
        restoreDefaults();
    if (g_writeEnd == m_pipe[1])
        g_writeEnd = -1;
    for (const int fd : m_pipe)
        if (fd >= 0)
            ::close(fd);
}

void EndSignals::readSignals()
{
    unsigned char bytes[16];
    ssize_t n;
    while ((n = ::read(m_pipe[0], bytes, sizeof bytes)) > 0)
        for (ssize_t i = 0; i < n; ++i)
            if (m_onSignal)
                m_onSignal(bytes[i]);
}

}  // namespace lumaro::core
