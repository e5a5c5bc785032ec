/*
 * Wraps a QTimer as a window timer. setInterval, setEnabled and the window's Show and Hide events
 * all end in apply(), which starts or stops the countdown. Each timeout goes through onTimeout(),
 * which either emits tick() at once or hands deliver() to the deferral function that all timers
 * share; m_tickPending merges timeouts while a deferred tick waits.
 */
#include "platform/base/WinTimer.h"

#include <QEvent>
#include <QWidget>
#include <cmath>

namespace lumaro::platform {

WinTimer::WinTimer(QObject *parent, int intervalMs)
    : QObject(parent), m_timer(this), m_interval(intervalMs)
{
    connect(&m_timer, &QTimer::timeout, this, &WinTimer::onTimeout);
}

namespace {
// One deferral serves every timer of the process; while it is empty, each timeout emits tick()
// directly.
WinTimer::TickDeferral &tickDeferral()
{
    static WinTimer::TickDeferral deferral;
    return deferral;
}
}  // namespace

void WinTimer::setTickDeferral(TickDeferral deferral)
{
    tickDeferral() = std::move(deferral);
}

void WinTimer::onTimeout()
{
    if (!tickDeferral()) {
        emit tick();
        return;
    }
    // Ticks that fall due while one is held back merge into it, as timer messages do.
    if (m_tickPending)
        return;
    m_tickPending = true;
    tickDeferral()(this, [this] { deliver(); });
}

void WinTimer::deliver()
{
    m_tickPending = false;
    // A deferred tick is dropped when the timer was switched off or set to 0 before it ran.
    if (m_enabled && m_interval > 0)
        emit tick();
}

double WinTimer::timeScale()
{
    bool ok = false;
    const double v = qEnvironmentVariable("LUMARO_TIME_SCALE").toDouble(&ok);
    return ok && v > 0 && std::isfinite(v) ? v : 1.0;
}

int WinTimer::scaled(int ms)
{
    if (ms < 1000)
        return ms;
    // Example: 2000 ms at scale 0.1 gives 200. At 0.0001 it rounds to 0 and is raised to 1, so
    // scaling never yields the interval 0 that stops a timer.
    return std::max(1, static_cast<int>(std::lround(ms * timeScale())));
}

int WinTimer::effectiveInterval() const
{
    return scaled(m_interval);
}

void WinTimer::setInterval(int ms)
{
    if (ms < 0)
        ms = 0;
    if (ms == m_interval)
        return;
    m_interval = ms;
    // A new interval starts a new countdown, as the control does.
    m_timer.stop();
    apply();
}

void WinTimer::setEnabled(bool on)
{
    if (on == m_enabled)
        return;
    m_enabled = on;
    apply();
}

void WinTimer::pauseWhileHidden(QWidget *window)
{
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    m_windowHidden = window && !window->isVisible();
    if (window)
        window->installEventFilter(this);
    apply();
}

bool WinTimer::eventFilter(QObject *watched, QEvent *event)
{
    // Always returns false, so the window still receives its Show and Hide events; a repeated
    // event of the same kind changes nothing.
    if (watched != m_window || (event->type() != QEvent::Show && event->type() != QEvent::Hide))
        return false;
    const bool hidden = event->type() == QEvent::Hide;
    if (hidden == m_windowHidden)
        return false;
    m_windowHidden = hidden;
    if (hidden) {
        m_timer.stop();
        return false;
    }
    if (m_enabled && m_interval > 0) {
        apply();
        // What the window shows has not been drawn while it was hidden.
        onTimeout();
    }
    return false;
}

void WinTimer::apply()
{
    if (!m_enabled || m_interval == 0 || m_windowHidden) {
        m_timer.stop();
        return;
    }
    // An active timer keeps its countdown. The timer type follows the unscaled interval, not the
    // scaled one.
    if (!m_timer.isActive()) {
        const int interval = effectiveInterval();
        m_timer.setTimerType(m_interval >= 1000 ? Qt::CoarseTimer : Qt::PreciseTimer);
        m_timer.start(interval);
    }
}

}  // namespace lumaro::platform
