/*
 * Checks how a COM port number becomes a device path. The link com<n> in the program's dosdevices
 * folder is followed when present. Otherwise port n maps to /dev/ttyS with the number one lower,
 * and numbers outside 1 to 255 give nothing. The folder is $LUMARO_HOME/dosdevices, or
 * ~/.lumaro/dosdevices when LUMARO_HOME is unset. The last test, run as root, builds the folder
 * layouts users hold and plays users through OtherUser. It then checks with lookUpSerialDevice
 * which links count and what the refusal says.
 */
#include "platform/serial/SerialDevicePath.h"

#include "tests/serial/PseudoTerminal.h"
#include "tests/support/EnvironmentAt.h"
#include "tests/support/OtherUser.h"
#include "tests/support/TempHome.h"
#include "tests/support/UnsharedFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace lumaro::platform {
namespace {

TEST(SerialDevicePath, FollowsTheComLinkElseTheMatchingTtyS)
{
    test::TempHome home;
    // The path comes from the link, so its target need not exist.
    ASSERT_TRUE(test::linkComPort(7, QStringLiteral("/dev/pts/4242")));
    ASSERT_TRUE(test::linkComPort(12, home.file(QStringLiteral("gone"))));
    // ../ports/./tty13 is resolved against the dosdevices folder and cleaned, giving
    // <home>/ports/tty13.
    ASSERT_TRUE(test::linkComPort(13, QStringLiteral("../ports/./tty13")));  // relative to the link's folder
    // A regular file named com14 stands for itself: its own path is the device.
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
    // Zero, negative numbers and anything above 255 give no path, even with a program folder in
    // place.
    for (int port : {0, -1, -7, 256, 65543})
        EXPECT_FALSE(serialDevicePath(port).has_value()) << port;
}

TEST(SerialDevicePath, UsesTheHomeFolderWhenNoProgramFolderIsSet)
{
    QTemporaryDir fakeHome;
    const QByteArray oldHome = qgetenv("HOME");
    const QByteArray oldLumaro = qgetenv("LUMARO_HOME");
    // Remembered so LUMARO_HOME is put back only when it was set before, and an unset variable
    // stays unset.
    const bool hadLumaro = qEnvironmentVariableIsSet("LUMARO_HOME");
    qputenv("HOME", fakeHome.path().toLocal8Bit());
    // With LUMARO_HOME unset, the folder comes from HOME as <HOME>/.lumaro/dosdevices.
    qunsetenv("LUMARO_HOME");

    const QString folder = fakeHome.filePath(QStringLiteral(".lumaro/dosdevices"));
    QDir().mkpath(folder);
    QFile::link(QStringLiteral("/dev/pts/77"), folder + QStringLiteral("/com3"));
    EXPECT_EQ(dosDevicesFolder(), folder);
    EXPECT_EQ(serialDevicePath(3), std::optional<QString>(QStringLiteral("/dev/pts/77")));

    // Restored by hand. A failed EXPECT above does not skip this, since EXPECT does not return.
    qputenv("HOME", oldHome);
    if (hadLumaro)
        qputenv("LUMARO_HOME", oldLumaro);
}

// A folder that root makes and gives to the owner and group, with the mode.
bool makeFolder(const QString &path, uid_t owner, gid_t group, mode_t mode)
{
    // mkdir's mode passes through the umask and cannot be relied on for setgid or sticky bits. So
    // the folder is made private, handed over, and only then given its final mode.
    const QByteArray p = QFile::encodeName(path);
    return ::mkdir(p.constData(), 0700) == 0 && ::chown(p.constData(), owner, group) == 0 && ::chmod(p.constData(), mode) == 0;
}

// For the user (played here, not root), a port link counts only when he or root made
// it: one of another user's, a colleague's in their team folder included, leaves the
// port not set up, with a message that says whose link it is. His own links and root's
// lead to their device (a pseudo-terminal, a serial port) in every set-up users hold:
// ~/.lumaro/dosdevices, $LUMARO_HOME/dosdevices in a private folder of his or in a team
// folder (2775) of his group. Below a shared folder without the sticky bit the link
// does not count either, and the message names that folder.
TEST(SerialDevicePath, ALinkCountsOnlyWhenTheUserOrRootMadeItWhereNoOneElseCanSwapIt)
{
    // Making folders and links for other users needs root; without it the test is skipped.
    if (!test::OtherUser::available())
        GTEST_SKIP() << "playing other users needs root";
    const test::OtherUser me(3);
    const test::OtherUser attacker(0);
    const test::OtherUser colleague(2);
    // The uid of OtherUser(4) is used as the team's group ID.
    const gid_t team = test::OtherUser(4).uid();
    test::PseudoTerminal pty;
    ASSERT_TRUE(pty.isOpen());
    enum class Place { HomeFolder, PrivateProgramFolder, TeamProgramFolder, NotStickyProgramFolder };
    enum class Maker { Me, Root, Attacker, Colleague };
    struct Case {
        Place place;
        Maker maker;
        bool counts;
        const char *words;  // in the message when it does not count
    };
    const Case cases[] = {
        {Place::HomeFolder, Maker::Me, true, nullptr},
        {Place::HomeFolder, Maker::Root, true, nullptr},
        {Place::HomeFolder, Maker::Attacker, false, "belongs to user ID"},
        {Place::PrivateProgramFolder, Maker::Me, true, nullptr},
        {Place::PrivateProgramFolder, Maker::Root, true, nullptr},
        {Place::PrivateProgramFolder, Maker::Attacker, false, "belongs to user ID"},
        {Place::TeamProgramFolder, Maker::Me, true, nullptr},
        {Place::TeamProgramFolder, Maker::Root, true, nullptr},
        {Place::TeamProgramFolder, Maker::Colleague, false, "belongs to user ID"},
        {Place::NotStickyProgramFolder, Maker::Me, false, "no sticky bit"},
    };
    for (const Case &c : cases) {
        // Each case runs with a pseudo-terminal and with /dev/ttyS3 as the link's target, so the
        // outcome does not depend on the kind of device named.
        for (const QString &device : {pty.slavePath(), QStringLiteral("/dev/ttyS3")}) {
            SCOPED_TRACE(testing::Message() << int(c.place) << " " << int(c.maker) << " " << device.toStdString());
            // A fresh base folder for each run, so nothing of an earlier run is left below it.
            test::UnsharedFolder base(me);
            if (!base.isValid())
                GTEST_SKIP() << test::kUnsharedFolderMissing;
            const QString home = base.path() + QStringLiteral("/home");
            ASSERT_TRUE(makeFolder(home, me.uid(), me.uid(), 0700));
            QString program;
            switch (c.place) {
            case Place::HomeFolder:
                program = home + QStringLiteral("/.lumaro");
                ASSERT_TRUE(makeFolder(program, me.uid(), me.uid(), 0755));
                break;
            case Place::PrivateProgramFolder:
                program = home + QStringLiteral("/station");
                ASSERT_TRUE(makeFolder(program, me.uid(), me.uid(), 0700));
                break;
            case Place::TeamProgramFolder:
                program = base.path() + QStringLiteral("/team");
                // Owned by the colleague and writable by the team. The setgid bit makes new
                // entries take the team group.
                ASSERT_TRUE(makeFolder(program, colleague.uid(), team, 02775));
                break;
            case Place::NotStickyProgramFolder:
                program = base.path() + QStringLiteral("/ww");
                // Root-owned and writable by everyone without the sticky bit. So any user could
                // replace entries below it, and the refusal must name this folder.
                ASSERT_TRUE(makeFolder(program, 0, 0, 0777));
                break;
            }
            const QString links = program + QStringLiteral("/dosdevices");
            // In the team case the links folder is shared like the team folder. Elsewhere it
            // belongs to the user with mode 0755.
            ASSERT_TRUE(makeFolder(links, c.place == Place::TeamProgramFolder ? colleague.uid() : me.uid(),
                                   c.place == Place::TeamProgramFolder ? team : me.uid(),
                                   c.place == Place::TeamProgramFolder ? 02775 : 0755));
            const QString link = links + QStringLiteral("/com2");
            const uid_t maker = c.maker == Maker::Me     ? me.uid()
                : c.maker == Maker::Root                 ? 0
                : c.maker == Maker::Attacker             ? attacker.uid()
                                                         : colleague.uid();
            const QByteArray native = QFile::encodeName(link);
            ASSERT_EQ(::symlink(QFile::encodeName(device).constData(), native.constData()), 0);
            // The link is made by root and then given the maker's ownership. lchown changes the
            // link itself, not its target.
            ASSERT_EQ(::lchown(native.constData(), maker, maker), 0);
            const test::EnvironmentAt homeVariable("HOME", home);
            // The home case leaves LUMARO_HOME unset, so the lookup must find ~/.lumaro through
            // HOME.
            const test::EnvironmentAt programVariable(
                "LUMARO_HOME", c.place == Place::HomeFolder ? std::nullopt : std::optional<QString>(program));
            // In the team case the user also belongs to the team group, as a team member does.
            const test::OtherUser user = c.place == Place::TeamProgramFolder ? me.inGroup(team) : me;
            EXPECT_TRUE(user.run([&] {
                const SerialDeviceLookup found = lookUpSerialDevice(2);
                // A counting link must give the device and no refusal. Otherwise there must be no
                // path, and the message must start with COM2 is not set up and hold the case's
                // words. It must also name the program folder when the user made the link (the
                // non-sticky case), or the link otherwise.
                const bool right = c.counts
                    ? found.path == device && found.refusal.isEmpty()
                    : !found.path && found.refusal.startsWith(QStringLiteral("COM2 is not set up"))
                        && found.refusal.contains(QString::fromUtf8(c.words))
                        && found.refusal.contains(c.maker == Maker::Me ? program : link);
                // Prints what was found to stderr, since the lambda's bool result alone would not
                // show it.
                if (!right)
                    std::fprintf(stderr, "%s | %s\n", qPrintable(found.path.value_or(QStringLiteral("no path"))),
                                 qPrintable(found.refusal));
                return right;
            }));
        }
    }
}

}  // namespace
}  // namespace lumaro::platform
