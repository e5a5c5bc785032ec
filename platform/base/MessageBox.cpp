#include "platform/base/MessageBox.h"

#include <QCoreApplication>
#include <QMessageBox>

namespace lumaro::platform {
namespace {

// Control and class libraries each link their own copy of this file. The handler lives
// on the application object so that a box shown inside a library reaches the handler a
// host (or a test) installed. Every copy compiles this same class, so the holder that
// the first copy created is read through the same layout by all of them.
class MessageHandlerHolder : public QObject {
public:
    explicit MessageHandlerHolder(QObject *parent) : QObject(parent)
    {
        setObjectName(QStringLiteral("lumaro.messageHandler"));
    }
    MessageHandler handler;
};

MessageHandler &handlerSlot()
{
    static MessageHandler local;
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return local;
    QObject *found = app->findChild<QObject *>(QStringLiteral("lumaro.messageHandler"), Qt::FindDirectChildrenOnly);
    if (!found)
        found = new MessageHandlerHolder(app);
    return static_cast<MessageHandlerHolder *>(found)->handler;
}

QMessageBox::StandardButtons standardButtons(MessageButtons buttons)
{
    switch (buttons) {
    case MessageButtons::Ok: return QMessageBox::Ok;
    case MessageButtons::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case MessageButtons::YesNo: return QMessageBox::Yes | QMessageBox::No;
    case MessageButtons::YesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

QMessageBox::Icon standardIcon(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::None: return QMessageBox::NoIcon;
    case MessageIcon::Information: return QMessageBox::Information;
    case MessageIcon::Question: return QMessageBox::Question;
    case MessageIcon::Warning: return QMessageBox::Warning;
    case MessageIcon::Critical: return QMessageBox::Critical;
    }
    return QMessageBox::NoIcon;
}

MessageAnswer answerOf(int button)
{
    switch (button) {
    case QMessageBox::Cancel: return MessageAnswer::Cancel;
    case QMessageBox::Yes: return MessageAnswer::Yes;
    case QMessageBox::No: return MessageAnswer::No;
    default: return MessageAnswer::Ok;
    }
}

}  // namespace

MessageAnswer showMessage(const QString &text, MessageButtons buttons, MessageIcon icon,
                          QWidget *parent, const QString &title)
{
    MessageRequest request{parent, text,
                           title.isEmpty() ? QStringLiteral("Lumaro") : title,
                           buttons, icon};
    if (handlerSlot())
        return handlerSlot()(request);
    QMessageBox box(standardIcon(icon), request.title, text, standardButtons(buttons), parent);
    return answerOf(box.exec());
}

void setMessageHandler(MessageHandler handler)
{
    handlerSlot() = std::move(handler);
}

}  // namespace lumaro::platform
