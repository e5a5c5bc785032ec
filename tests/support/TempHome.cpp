/*
 * Points LUMARO_HOME at a fresh temporary folder for the object's life, then restores the earlier
 * value, or unsets it if it was unset.
 */
#include "tests/support/TempHome.h"

namespace lumaro::test {

TempHome::TempHome()
{
    m_hadPrevious = qEnvironmentVariableIsSet("LUMARO_HOME");
    m_previous = qgetenv("LUMARO_HOME");
    qputenv("LUMARO_HOME", m_dir.path().toLocal8Bit());
}

TempHome::~TempHome()
{
    if (m_hadPrevious)
        qputenv("LUMARO_HOME", m_previous);
    else
        qunsetenv("LUMARO_HOME");
}

}  // namespace lumaro::test
