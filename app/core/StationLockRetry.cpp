#include "app/core/StationLockRetry.h"

#include "app/core/StationDatabase.h"
#include "platform/serial/PortSession.h"

#include <QCoreApplication>
#include <QTimer>

namespace lumaro::core {

StationLockRetry::StationLockRetry(QObject *context)
    : m_context(context), m_onApplication(!context), m_clock(platform::monotonicMs)
{
}

void StationLockRetry::run(Step step)
{
    m_step = std::move(step);
    clearLockWait();
    turn(++m_runs);
}

void StationLockRetry::cancel()
{
    ++m_runs;
    m_pending = false;
}

bool StationLockRetry::pending() const
{
    // A turn of a context that has gone never comes.
    return m_pending && context();
}

QObject *StationLockRetry::context() const
{
    return m_onApplication ? QCoreApplication::instance() : m_context.data();
}

void StationLockRetry::turn(quint64 run)
{
    m_pending = false;
    // The step may start another run of this retry; it keeps its own copy of the step.
    const Step step = m_step;
    const StationStep result = step();
    if (m_runs != run)
        return;
    if (result == StationStep::Locked)
        noteLocked();
    else
        clearLockWait();
    // The notice too may have started another run.
    if (m_runs != run || result == StationStep::Done || !context())
        return;
    m_pending = true;
    QTimer::singleShot(result == StationStep::Locked ? kStationLockRetryMs : 0, context(), [this, run] {
        if (m_runs == run && m_pending)
            turn(run);
    });
}

void StationLockRetry::clearLockWait()
{
    m_lockedSince = -1;
    m_told = false;
}

void StationLockRetry::noteLocked()
{
    const qint64 now = m_clock();
    if (m_lockedSince < 0)
        m_lockedSince = now;
    if (m_told || now - m_lockedSince < kStationLockPatienceMs)
        return;
    m_told = true;
    if (m_lastingNotice)
        m_lastingNotice();
}

}  // namespace lumaro::core
