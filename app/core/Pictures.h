#pragma once

#include <QIcon>

namespace lumaro::core {

// The program's icon and the pictures of the toolbar (1..7) and the station tree
// (1 root and port, 2 answering station, 3 silent station).
QIcon ProgramIcon();
QIcon ToolbarPicture(int index);
QIcon TreePicture(int index);

}  // namespace lumaro::core
