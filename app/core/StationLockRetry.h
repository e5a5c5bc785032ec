#pragma once

#include <QtGlobal>
#include <QPointer>
#include <functional>

class QObject;

namespace lumaro::core {

// What one turn of a step that reads the station database gave: it is finished (it went
// through, or failed for good); it went through and has more to do at the next event;
// or another program's lock held it up, and it is tried again shortly.
enum class StationStep { Done, More, Locked };

// Runs a step that reads the station database, turn after turn: at the next event while
// it has more to do, every kStationLockRetryMs while another program's lock holds it up.
// One retry serves one kind of work at a time: a new run, or cancel, ends the turns of
// the run before.
class StationLockRetry {
public:
    using Step = std::function<StationStep()>;

    // The later turns are events of `context` (of the application when null): none runs
    // once it has gone, nor without an application.
    explicit StationLockRetry(QObject *context = nullptr);

    // Takes the first turn now.
    void run(Step step);
    void cancel();
    // Whether a turn is still to come.
    bool pending() const;

    // Told once when the lock has held the steps up for longer than a short lock does
    // (kStationLockPatienceMs), counted from the first turn the lock held up after a
    // new run or a turn that went through.
    void setLastingNotice(std::function<void()> notice) { m_lastingNotice = std::move(notice); }

    // The clock, in milliseconds, that a lock's length is measured by: the monotonic
    // clock unless set (a test sets a clock its steps move on).
    using Clock = std::function<qint64()>;
    void setClock(Clock clock) { m_clock = std::move(clock); }

private:
    void turn(quint64 run);
    QObject *context() const;
    void noteLocked();
    void clearLockWait();

    QPointer<QObject> m_context;
    bool m_onApplication;
    Step m_step;
    quint64 m_runs = 0;
    bool m_pending = false;
    Clock m_clock;
    qint64 m_lockedSince = -1;  // when the lock first held the steps up; -1 while it does not
    bool m_told = false;
    std::function<void()> m_lastingNotice;
};

}  // namespace lumaro::core
