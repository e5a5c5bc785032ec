#include "platform/base/MessageBox.h"

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>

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

// What Qt and the programs keep for a user (the file dialog's history in
// .config/QtProject.conf, the component registry, report copies, ~/.lumaro) goes to a
// home of this test process's own inside the build folder, removed when the tests end:
// nothing lands in the home or the configuration of whoever runs them. Programs the
// tests start inherit it.
std::unique_ptr<QTemporaryDir> ownHome()
{
    if (!QDir().mkpath(QStringLiteral(LUMARO_TEST_HOMES)))
        return nullptr;
    auto home = std::make_unique<QTemporaryDir>(QStringLiteral(LUMARO_TEST_HOMES "/home-XXXXXX"));
    if (!home->isValid())
        return nullptr;
    const QByteArray path = QFile::encodeName(home->path());
    qputenv("HOME", path);
    struct XdgFolder {
        const char *variable;
        const char *folder;  // the XDG default below the home
    };
    static constexpr XdgFolder kXdgFolders[] = {
        {"XDG_CONFIG_HOME", "/.config"},
        {"XDG_DATA_HOME", "/.local/share"},
        {"XDG_CACHE_HOME", "/.cache"},
        {"XDG_STATE_HOME", "/.local/state"},
    };
    for (const XdgFolder &xdg : kXdgFolders)
        qputenv(xdg.variable, path + xdg.folder);
    // Qt makes a runtime folder in the temporary folder when none is named, and leaves it.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QByteArray runtime = path + "/runtime";
        if (QDir().mkpath(QFile::decodeName(runtime)) && ::chmod(runtime.constData(), 0700) == 0)
            qputenv("XDG_RUNTIME_DIR", runtime);
    }
    return home;
}

}  // namespace

int main(int argc, char **argv)
{
    const std::unique_ptr<QTemporaryDir> home = ownHome();
    if (!home) {
        fprintf(stderr, "no home of the test's own could be made under %s\n", LUMARO_TEST_HOMES);
        return 1;
    }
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
