/*
 * Times one stretch of lock failures: heldUp starts the clock on its first call and reports once
 * after kStationLockPatienceMs, and clear resets it.
 */
#include "app/core/StationLockWait.h"

#include "app/core/StationDatabase.h"

namespace lumaro::core {

bool StationLockWait::heldUp()
{
    if (!m_since.isValid())
        m_since.start();
    if (m_told || m_since.elapsed() < kStationLockPatienceMs)
        return false;
    m_told = true;
    return true;
}

void StationLockWait::clear()
{
    m_since.invalidate();
    m_told = false;
}

}  // namespace lumaro::core
