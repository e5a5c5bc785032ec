#include "platform/serial/SerialDevicePath.h"

#include "tests/serial/PseudoTerminal.h"
#include "tests/support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace lumaro::platform {
namespace {

TEST(SerialDevicePath, FollowsTheComLinkElseTheMatchingTtyS)
{
    test::TempHome home;
    ASSERT_TRUE(test::linkComPort(7, QStringLiteral("/dev/pts/4242")));
    ASSERT_TRUE(test::linkComPort(12, home.file(QStringLiteral("gone"))));
    ASSERT_TRUE(test::linkComPort(13, QStringLiteral("../ports/./tty13")));  // relative to the link's folder
    QFile plain(home.file(QStringLiteral("dosdevices/com14")));                 // a device node copied in, no link
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));

    struct Case {
        int port;
        QString expected;
    };
    const Case cases[] = {
        {7, QStringLiteral("/dev/pts/4242")},
        {12, home.file(QStringLiteral("gone"))},  // a link to nothing still names the port
        {13, home.file(QStringLiteral("ports/tty13"))},
        {14, home.file(QStringLiteral("dosdevices/com14"))},
        {1, QStringLiteral("/dev/ttyS0")},
        {8, QStringLiteral("/dev/ttyS7")},
        {255, QStringLiteral("/dev/ttyS254")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(serialDevicePath(c.port), std::optional<QString>(c.expected)) << c.port;
}

TEST(SerialDevicePath, RefusesNumbersOutsideOneTo255)
{
    test::TempHome home;
    for (int port : {0, -1, -7, 256, 65543})
        EXPECT_FALSE(serialDevicePath(port).has_value()) << port;
}

TEST(SerialDevicePath, UsesTheHomeFolderWhenNoProgramFolderIsSet)
{
    QTemporaryDir fakeHome;
    const QByteArray oldHome = qgetenv("HOME");
    const QByteArray oldLumaro = qgetenv("LUMARO_HOME");
    const bool hadLumaro = qEnvironmentVariableIsSet("LUMARO_HOME");
    qputenv("HOME", fakeHome.path().toLocal8Bit());
    qunsetenv("LUMARO_HOME");

    const QString folder = fakeHome.filePath(QStringLiteral(".lumaro/dosdevices"));
    QDir().mkpath(folder);
    QFile::link(QStringLiteral("/dev/pts/77"), folder + QStringLiteral("/com3"));
    EXPECT_EQ(dosDevicesFolder(), folder);
    EXPECT_EQ(serialDevicePath(3), std::optional<QString>(QStringLiteral("/dev/pts/77")));

    qputenv("HOME", oldHome);
    if (hadLumaro)
        qputenv("LUMARO_HOME", oldLumaro);
}

}  // namespace
}  // namespace lumaro::platform
