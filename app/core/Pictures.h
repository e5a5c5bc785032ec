#pragma once

#include <QIcon>
#include <QPixmap>

namespace lumaro::core {

// The program's icon and the pictures of the toolbar (1..7) and the station tree
// (1 root and port, 2 answering station, 3 silent station).
QIcon ProgramIcon();
QIcon ToolbarPicture(int index);
QIcon TreePicture(int index);
// The about box's background: a sky over a field of solar panels, at the given size.
QPixmap AboutPicture(const QSize &size);

}  // namespace lumaro::core
