#pragma once

#include <QPushButton>

namespace lumaro::platform {

// The command button of the windows. Return presses a window's button only where the
// window made it its default button (setDefault, the button's Default property); every
// other button is pressed by a click, Space or its own key, never by Return. Qt makes
// each push button of a dialog an automatic default instead: the first one, or the one
// that last had the focus, is pressed by Return in any box of the dialog, which would
// send a controller command that nobody asked for. The dialogs make their buttons
// through this class (a child window inside the main window has no default button).
class CommandButton : public QPushButton {
    Q_OBJECT
public:
    explicit CommandButton(const QString &text, QWidget *parent = nullptr);
};

}  // namespace lumaro::platform
