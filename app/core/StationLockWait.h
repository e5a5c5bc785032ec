#pragma once

#include <QElapsedTimer>

namespace lumaro::core {

// How long the station reads of one load have been held up by another program's lock
// on the station database, and whether the operator has been told about it.
class StationLockWait {
public:
    // A read failed on the lock: true once, when the lock has lasted longer than a
    // short lock does (kStationLockPatienceMs) and the operator should be told.
    bool heldUp();
    // A read went through, or a new load began: the next lock is waited for anew.
    void clear();

private:
    QElapsedTimer m_since;
    bool m_told = false;
};

}  // namespace lumaro::core
