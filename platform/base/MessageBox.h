#pragma once

#include <QString>
#include <functional>

class QMessageBox;
class QWidget;

namespace lumaro::platform {

enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MessageIcon { None, Information, Question, Warning, Critical };
enum class MessageAnswer { Ok, Cancel, Yes, No };

struct MessageRequest {
    QWidget *parent = nullptr;
    QString text;
    QString title;
    MessageButtons buttons = MessageButtons::Ok;
    MessageIcon icon = MessageIcon::None;
};

using MessageHandler = std::function<MessageAnswer(const MessageRequest &)>;

// The one message box the whole program shows. The title defaults to the program's
// name. Tests install a handler so that no test ever waits on a modal box; where a test
// cannot reach the handler (another process, a library's own copy), LUMARO_MESSAGE_LOG
// names a file that receives each box as a JSON line {"title", "text"} instead. Without a
// display nobody could answer the box: its title and text go to standard error as one
// line "title: text" and it takes its default button (Ok, or Yes where it asks yes or no).
MessageAnswer showMessage(const QString &text,
                          MessageButtons buttons = MessageButtons::Ok,
                          MessageIcon icon = MessageIcon::None,
                          QWidget *parent = nullptr,
                          const QString &title = {});

// Whether boxes and windows can be seen: a display to show them on (not the offscreen or
// minimal platform). Before the application object exists, from the environment.
bool haveDisplay();

// Whether the environment names a display server (X11 or Wayland), on which programs this
// process starts (an office) can show their windows, whatever platform this process runs on.
bool environmentNamesDisplay();

// Whether a box shown now would only be written to standard error: no handler, no message
// log and no display. A caller that writes its own line there as well can leave it out.
bool messagesGoToStandardError();

// Replaces the handler; an empty handler restores the real modal box.
void setMessageHandler(MessageHandler handler);

// The box that showMessage shows when no handler is set: Qt's standard buttons in
// Chinese (确定, 取消, 是, 否) and wide enough that the window manager can show the
// whole title. The caller owns it.
QMessageBox *makeMessageBox(const MessageRequest &request);

// Installs Qt's own Chinese translation of its standard texts (buttons, file chooser,
// context menus) in the running application, once; the message box does it itself.
// False when the translation file is not installed (Debian package qt6-translations-l10n).
bool installQtChineseTexts();

}  // namespace lumaro::platform
