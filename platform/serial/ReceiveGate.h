#pragma once

#include <QPointer>
#include <deque>
#include <functional>

class QObject;

namespace lumaro::platform {

// Keeps the order of events that the program's receive handlers rely on.
//
// On Windows a receive handler waits 100 ms for the rest of a reply with the
// user-interface thread asleep, so nothing else happens in between. Here the wait is
// a single-shot timer and the event loop runs on, so the gate holds back what must
// not happen during it: while a receive is pending (from the start of its wait until
// its handler has returned) every action passed to whenIdle is queued, and other
// ports' receives wait their turn. When the handler has returned, the queue runs in
// this order: actions that the handler itself asked for, then the receives that came
// in (each again waits its 100 ms and holds everything back), then the other actions
// in the order they came.
//
// Owners are the objects the work belongs to; work whose owner has been destroyed
// is dropped (work without an owner always runs). An exception that escapes a piece
// of work ends that piece only. Everything runs on the user-interface thread.
class ReceiveGate {
public:
    // The wait from a reply's first byte to its read. Never scaled for tests: it is
    // what lets a reply arrive whole.
    static constexpr int kReceiveWaitMs = 100;

    static ReceiveGate &instance();

    // Runs the action now when no receive is pending, else queues it.
    void whenIdle(QObject *owner, std::function<void()> action);

    // A reply has begun to arrive for the owner: its handler runs kReceiveWaitMs
    // after the wait starts, which is now when the gate is free, else when the
    // receives and handler before it are done. Ignored while the owner already has a
    // receive pending or queued (the later bytes of the same reply).
    void beginReceive(QObject *owner, std::function<void()> handler);

    // True from the start of a receive's wait until its handler has returned.
    bool isBusy() const { return m_busy; }
    // Whether the owner has a receive waiting, running or queued.
    bool hasReceive(const QObject *owner) const;

    ReceiveGate(const ReceiveGate &) = delete;
    ReceiveGate &operator=(const ReceiveGate &) = delete;

private:
    struct Work {
        Work(QObject *owner, std::function<void()> run);
        bool ownerAlive() const { return !owned || !owner.isNull(); }
        void runGuarded() const;

        QPointer<QObject> owner;
        bool owned;
        std::function<void()> run;
    };

    ReceiveGate();
    void startWait(Work receive);
    void finishWait(const Work &receive);
    void drain();

    std::deque<Work> m_receives;
    std::deque<Work> m_actions;
    std::deque<Work> m_followUps;
    QPointer<QObject> m_activeOwner;
    bool m_busy = false;
    bool m_inHandler = false;
};

}  // namespace lumaro::platform
