/*
 * Runs receive handlers one at a time, each after a fixed wait, and holds other user-interface
 * work back while one is pending. beginReceive starts a wait or queues the receive, and whenIdle
 * runs or queues an action. When the timer fires, finishWait runs the handler, then the follow-ups
 * it asked for, then drain.
 */
#include "platform/serial/ReceiveGate.h"

#include "platform/base/WinTimer.h"

#include <QObject>
#include <QTimer>
#include <algorithm>

namespace lumaro::platform {

ReceiveGate::Work::Work(QObject *owner, std::function<void()> run)
    : owner(owner), owned(owner != nullptr), run(std::move(run))
{
}

void ReceiveGate::Work::runGuarded() const
{
    // Work whose owner was destroyed is skipped; ownerless work always runs because owned is
    // false.
    if (!ownerAlive())
        return;
    try {
        run();
    } catch (...) {
        // The gate must open again whatever a handler or a send does.
    }
}

ReceiveGate::ReceiveGate()
{
    // Window timers wait for a pending receive like everything else.
    WinTimer::setTickDeferral([this](QObject *owner, std::function<void()> tick) {
        // Window timer ticks go through whenIdle, so they run at once or queue behind a pending
        // receive.
        whenIdle(owner, std::move(tick));
    });
}

ReceiveGate &ReceiveGate::instance()
{
    static ReceiveGate gate;
    return gate;
}

void ReceiveGate::whenIdle(QObject *owner, std::function<void()> action)
{
    if (!m_busy) {
        Work(owner, std::move(action)).runGuarded();
        return;
    }
    // What a handler starts would have run before any event that waited behind it.
    (m_inHandler ? m_followUps : m_actions).emplace_back(owner, std::move(action));
}

void ReceiveGate::beginReceive(QObject *owner, std::function<void()> handler)
{
    // Later bytes of the same reply call again for the same owner and are dropped, so one reply
    // starts one wait.
    if (hasReceive(owner))
        return;
    Work receive(owner, std::move(handler));
    if (m_busy)
        m_receives.push_back(std::move(receive));
    else
        startWait(std::move(receive));
}

bool ReceiveGate::hasReceive(const QObject *owner) const
{
    if (owner == nullptr)
        return false;
    if (m_busy && m_activeOwner == owner)
        return true;
    return std::any_of(m_receives.begin(), m_receives.end(),
                       [owner](const Work &w) { return w.owner == owner; });
}

void ReceiveGate::startWait(Work receive)
{
    m_busy = true;
    m_activeOwner = receive.owner;
    // A precise timer: a coarse one may fire a few milliseconds early.
    QTimer::singleShot(kReceiveWaitMs, Qt::PreciseTimer,
                       [this, receive = std::move(receive)] { finishWait(receive); });
}

void ReceiveGate::finishWait(const Work &receive)
{
    m_inHandler = true;
    receive.runGuarded();
    m_inHandler = false;
    m_activeOwner = nullptr;
    // Work queued while m_inHandler was set went to m_followUps; the gate is freed before they
    // run, so they execute immediately.
    m_busy = false;

    std::deque<Work> followUps;
    followUps.swap(m_followUps);
    for (const Work &action : followUps)
        action.runGuarded();
    drain();
}

void ReceiveGate::drain()
{
    // Stops as soon as a started receive sets m_busy again; the remaining actions wait for that
    // receive's end.
    while (!m_busy) {
        if (!m_receives.empty()) {
            Work receive = std::move(m_receives.front());
            m_receives.pop_front();
            if (receive.ownerAlive())
                startWait(std::move(receive));
            continue;
        }
        if (m_actions.empty())
            return;
        const Work action = std::move(m_actions.front());
        m_actions.pop_front();
        action.runGuarded();
    }
}

}  // namespace lumaro::platform
