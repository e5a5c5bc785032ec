#pragma once

#include "XSession.h"

#include <QString>

namespace lumaro::test {

// Asks the window manager of the session to close its shown window of that title, as
// its close box or Alt+F4 does: the manager then sends the window its close request.
// True when the request went to the manager.
bool closeThroughManager(const XSession &x, const QString &title);

}  // namespace lumaro::test
