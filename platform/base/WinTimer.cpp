#include "platform/base/WinTimer.h"

#include <cmath>

namespace lumaro::platform {

WinTimer::WinTimer(QObject *parent, int intervalMs)
    : QObject(parent), m_interval(intervalMs)
{
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &WinTimer::onTimeout);
}

namespace {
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

void WinTimer::apply()
{
    if (!m_enabled || m_interval == 0) {
        m_timer.stop();
        return;
    }
    if (!m_timer.isActive())
        m_timer.start(effectiveInterval());
}

}  // namespace lumaro::platform
