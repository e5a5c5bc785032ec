#include "platform/base/MessageBox.h"

#include "platform/base/LinkGuard.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QGridLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QSpacerItem>
#include <QTranslator>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace lumaro::platform {
namespace {

// Control and class libraries each link their own copy of this file. The handler lives
// on the application object so that a box shown inside a library reaches the handler a
// host (or a test) installed. The copies share no C++ class (a class of one copy is
// another type in the next), so they find the handler through an application property
// holding its address; the holder object only owns it and goes with the application.
constexpr char kHandlerProperty[] = "lumaro.messageHandler";

class MessageHandlerHolder : public QObject {
public:
    explicit MessageHandlerHolder(QObject *parent) : QObject(parent) {}
    MessageHandler handler;
};

MessageHandler *findHandler()
{
    QCoreApplication *app = QCoreApplication::instance();
    return app ? reinterpret_cast<MessageHandler *>(app->property(kHandlerProperty).value<quintptr>()) : nullptr;
}

MessageHandler &handlerSlot()
{
    static MessageHandler local;
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return local;
    if (MessageHandler *found = findHandler())
        return *found;
    auto *holder = new MessageHandlerHolder(app);
    app->setProperty(kHandlerProperty, QVariant::fromValue(quintptr(&holder->handler)));
    return holder->handler;
}

// Whether a handler is installed; creates nothing, so any thread may ask.
bool handlerInstalled()
{
    if (!QCoreApplication::instance())
        return bool(handlerSlot());
    const MessageHandler *found = findHandler();
    return found && *found;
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

// Room that window managers take beside the title text: the window icon, the minimize,
// maximize and close buttons and the margins. Qt itself reserves only 50 pixels, and a
// short message then gives a box whose title "Lumaro" is cut to "L… o".
constexpr int kTitleBarDecorations = 170;

// The button texts of the Chinese Windows box, used only where Qt's translation is not
// installed.
struct ButtonText {
    QMessageBox::StandardButton button;
    const char16_t *text;
};
constexpr ButtonText kButtonTexts[] = {
    {QMessageBox::Ok, u"确定"},
    {QMessageBox::Cancel, u"取消"},
    {QMessageBox::Yes, u"是"},
    {QMessageBox::No, u"否"},
};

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
    // Tests of a whole program, or of a library with its own copy of this function, have
    // every box written to this file as one JSON line and answered with Ok.
    const QString log = qEnvironmentVariable("LUMARO_MESSAGE_LOG");
    if (!log.isEmpty()) {
        // Appended through the link rule: never to a file another user's link leads to.
        const GuardedOpen opened = openGuarded(log, O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK, 0666);
        QFile file;
        if (opened.fd >= 0 && file.open(opened.fd, QIODevice::WriteOnly | QIODevice::Append, QFileDevice::AutoCloseHandle)) {
            const QJsonObject line{{QStringLiteral("title"), request.title}, {QStringLiteral("text"), text}};
            file.write(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
        } else if (opened.fd >= 0) {
            ::close(opened.fd);
        }
        return MessageAnswer::Ok;
    }
    if (!haveDisplay()) {
        const QByteArray line = (request.title + QStringLiteral(": ") + text + u'\n').toLocal8Bit();
        std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
        std::fflush(stderr);
        return buttons == MessageButtons::YesNo || buttons == MessageButtons::YesNoCancel ? MessageAnswer::Yes
                                                                                         : MessageAnswer::Ok;
    }
    std::unique_ptr<QMessageBox> box(makeMessageBox(request));
    return answerOf(box->exec());
}

bool messagesGoToStandardError()
{
    return !handlerInstalled() && qEnvironmentVariableIsEmpty("LUMARO_MESSAGE_LOG") && !haveDisplay();
}

bool haveDisplay()
{
    const auto windowless = [](const QString &platform) {
        return platform == u"offscreen" || platform == u"minimal" || platform.startsWith(u"offscreen:") ||
               platform.startsWith(u"minimal:");
    };
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return !windowless(QGuiApplication::platformName());
    if (QCoreApplication::instance())
        return false;  // a console program shows no box
    if (windowless(qEnvironmentVariable("QT_QPA_PLATFORM")))
        return false;
    return environmentNamesDisplay();
}

bool environmentNamesDisplay()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

bool installQtChineseTexts()
{
    static bool installed = [] {
        if (!QCoreApplication::instance())
            return false;
        auto *translator = new QTranslator(QCoreApplication::instance());
        if (!translator->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
            delete translator;
            return false;
        }
        QCoreApplication::installTranslator(translator);
        return true;
    }();
    return installed;
}

QMessageBox *makeMessageBox(const MessageRequest &request)
{
    const bool translated = installQtChineseTexts();
    auto *box = new QMessageBox(standardIcon(request.icon), request.title, request.text,
                                standardButtons(request.buttons), request.parent);
    if (!translated)
        for (const ButtonText &entry : kButtonTexts)
            if (QAbstractButton *button = box->button(entry.button))
                button->setText(QString::fromUtf16(entry.text));
    // The box sizes itself to its text; a spacer across the whole grid keeps it at
    // least as wide as the title bar needs.
    if (auto *grid = qobject_cast<QGridLayout *>(box->layout())) {
        const QFontMetrics titleFont(QApplication::font("QMdiSubWindowTitleBar"));
        const int width = titleFont.horizontalAdvance(request.title) + kTitleBarDecorations;
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Fixed, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                      grid->columnCount());
    }
    return box;
}

void setMessageHandler(MessageHandler handler)
{
    handlerSlot() = std::move(handler);
}

}  // namespace lumaro::platform
