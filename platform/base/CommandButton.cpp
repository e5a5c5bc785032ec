/*
 * Makes push buttons that Return presses only when set as default.
 */
#include "platform/base/CommandButton.h"

namespace lumaro::platform {

CommandButton::CommandButton(const QString &text, QWidget *parent) : QPushButton(text, parent)
{
    setAutoDefault(false);
}

}  // namespace lumaro::platform
