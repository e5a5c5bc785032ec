#pragma once

#include <QString>
#include <functional>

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
// name. Tests install a handler so that no test ever waits on a modal box.
MessageAnswer showMessage(const QString &text,
                          MessageButtons buttons = MessageButtons::Ok,
                          MessageIcon icon = MessageIcon::None,
                          QWidget *parent = nullptr,
                          const QString &title = {});

// Replaces the handler; an empty handler restores the real modal box.
void setMessageHandler(MessageHandler handler);

}  // namespace lumaro::platform
