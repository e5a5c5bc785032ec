#include "platform/base/MessageBox.h"

#include <QApplication>
#include <gtest/gtest.h>

// Every test runs with a real QApplication on the offscreen platform and with the
// message box replaced, so no test can hang on a modal dialog.
namespace {

QtMessageHandler previousHandler = nullptr;

// The offscreen platform warns about window features it lacks; that noise hides real output.
void quietMessages(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.contains(QLatin1String("propagateSizeHints")) || message.startsWith(QLatin1String("QStandardPaths:")))
        return;
    if (previousHandler)
        previousHandler(type, context, message);
}

}  // namespace

int main(int argc, char **argv)
{
    previousHandler = qInstallMessageHandler(quietMessages);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    lumaro::platform::setMessageHandler([](const lumaro::platform::MessageRequest &) {
        return lumaro::platform::MessageAnswer::Ok;
    });
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
