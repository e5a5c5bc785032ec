#pragma once

#include <QStringList>

namespace lumaro::platform {

// The arguments after the program's name as the system passed them. Read them before the
// application object exists: it takes the options it knows (-style, -session, -reverse,
// and on X11 -title, -display, ...) out of argv with their values, which would change what
// a program reads from its own command line.
QStringList programArguments(int argc, const char *const *argv);

}  // namespace lumaro::platform
