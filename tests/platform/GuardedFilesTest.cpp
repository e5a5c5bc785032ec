#include "platform/base/LinkGuard.h"
#include "tests/support/FileBytes.h"
#include "tests/support/OtherUser.h"
#include "tests/support/SharedFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <string_view>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace lumaro::test {
namespace {

using platform::openGuarded;
using platform::replaceGuarded;
using namespace std::chrono_literals;

QByteArray local(const QString &path)
{
    return QFile::encodeName(path);
}

mode_t modeOf(const QString &path)
{
    struct stat st {};
    return ::lstat(local(path).constData(), &st) == 0 ? st.st_mode : 0;
}

struct Opened {
    bool waited = false;  // the open did not return by itself
    int fd = -1;
    int error = 0;
};

// Opens through the guard on a thread of its own, so that an open that waits fails the
// test instead of holding it up: after ten seconds a FIFO at the name gets a reader.
Opened openWithin(const QString &path, int flags)
{
    auto pending = std::async(std::launch::async, [path, flags] {
        const platform::GuardedOpen opened = openGuarded(path, flags, 0644);
        return std::pair{opened.fd, opened.error};
    });
    Opened out;
    if (pending.wait_for(10s) == std::future_status::timeout) {
        out.waited = true;
        const int reader = ::open(local(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        pending.wait();
        if (reader >= 0)
            ::close(reader);
    }
    std::tie(out.fd, out.error) = pending.get();
    return out;
}

// Appends a record through the guard; whether it was opened, and the errno when not.
Opened appendRecord(const QString &path, int flags = O_WRONLY | O_APPEND)
{
    Opened opened = openWithin(path, flags);
    if (opened.fd >= 0) {
        if ((flags & O_ACCMODE) != O_RDONLY) {
            EXPECT_EQ(::write(opened.fd, "record\r\n", 8), 8);
        }
        ::close(opened.fd);
    }
    return opened;
}

// Whatever stands at a file's name is opened only when it is a regular file, and never
// waited on: a FIFO with no reader, a socket, a device or a folder is refused at once;
// files, new or old, open as before, in blocking mode.
TEST(GuardedFilesTest, OnlyARegularFileIsOpenedAndNothingWaitsOnTheName)
{
    struct Case {
        const char *name;
        std::function<bool(const QString &at)> make;
        int flags;
        int error;  // 0: opened
    };
    const auto fifo = [](const QString &at) { return ::mkfifo(local(at).constData(), 0666) == 0; };
    const auto socket = [](const QString &at) {
        const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        const QByteArray name = local(at);
        if (s < 0 || std::size_t(name.size()) >= sizeof address.sun_path)
            return false;
        std::copy(name.begin(), name.end(), address.sun_path);
        const bool bound = ::bind(s, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
        ::close(s);
        return bound;
    };
    const auto device = [](const QString &at) { return ::symlink("/dev/null", local(at).constData()) == 0; };
    const auto folder = [](const QString &at) { return QDir().mkdir(at); };
    const auto plain = [](const QString &at) { return writeFile(at, "kept\r\n"); };
    const auto nothing = [](const QString &) { return true; };
    const int append = O_WRONLY | O_APPEND;
    const Case cases[] = {
        {"a FIFO with no reader", fifo, append, ENXIO},
        {"a FIFO, opened to be created if missing", fifo, append | O_CREAT, ENXIO},
        {"a socket", socket, append, ENXIO},
        {"the user's own link to a device", device, append | O_CREAT, ENXIO},
        {"a folder", folder, append, EISDIR},
        {"a regular file", plain, append, 0},
        {"a missing file, created", nothing, append | O_CREAT, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath("1.csv");
        ASSERT_TRUE(c.make(path));
        const mode_t before = modeOf(path);
        const Opened opened = openWithin(path, c.flags);
        EXPECT_FALSE(opened.waited);
        EXPECT_EQ(opened.fd >= 0, c.error == 0);
        EXPECT_EQ(opened.error, c.error);
        if (opened.fd >= 0 && opened.waited) {
            ::close(opened.fd);  // a FIFO whose reader is gone: nothing to write to
        } else if (opened.fd >= 0) {
            EXPECT_EQ(::fcntl(opened.fd, F_GETFL) & O_NONBLOCK, 0);
            EXPECT_EQ(::write(opened.fd, "record\r\n", 8), 8);
            ::close(opened.fd);
            EXPECT_TRUE(contentOf(path).endsWith("record\r\n"));
        } else {
            EXPECT_EQ(modeOf(path), before);
        }
    }
}

// Inside a shared folder (sticky or not), or below it in another user's folder, a file is
// opened for writing only when it is the user's own and has no other name: another user's
// file (their fake header, open to all) or a hard link they made to a file of theirs would
// take the user's records. Reading, and a team folder that not everyone may write to,
// stay as before.
TEST(GuardedFilesTest, InASharedFolderOnlyTheUsersOwnFileWithOneNameIsWritten)
{
    if (!OtherUser::available())
        GTEST_SKIP() << "playing another user needs root";
    enum class Maker { Other, OtherHardLink, Me, MeHardLink, Nobody };
    struct Case {
        const char *name;
        // "shared", "theirs" (the other user's, in the shared one), "plain" (world-writable,
        // not sticky), "team" (the user's, 2775, the user's group, the other user in it too)
        // or "group" (the user's, 2775, the other user's group, which the user is not in)
        const char *folder;
        Maker maker;
        int flags;
        bool opened;
    };
    const int append = O_WRONLY | O_APPEND;
    const Case cases[] = {
        {"another user's file in the shared folder", "shared", Maker::Other, append, false},
        {"another user's hard link to a file of theirs in the shared folder", "shared", Maker::OtherHardLink, append,
         false},
        {"the user's own file with a second name in the shared folder", "shared", Maker::MeHardLink, append, false},
        {"another user's file, to be cut", "shared", Maker::Other, O_WRONLY | O_TRUNC, false},
        {"another user's file in their folder below the shared one", "theirs", Maker::Other, append, false},
        {"the user's own file in the shared folder", "shared", Maker::Me, append, true},
        {"a new file in the shared folder", "shared", Maker::Nobody, append | O_CREAT, true},
        {"the user's own file in another user's folder below the shared one", "theirs", Maker::Me, append, true},
        {"another user's file in the shared folder, read", "shared", Maker::Other, O_RDONLY, true},
        {"another user's file in a shared folder that is not sticky", "plain", Maker::Other, append, false},
        {"a file with a second name in a shared folder that is not sticky", "plain", Maker::OtherHardLink, append,
         false},
        {"the user's own file in a shared folder that is not sticky", "plain", Maker::Me, append, true},
        {"another user's file in a team folder of the user's", "team", Maker::Other, append, true},
        {"a file with a second name in a team folder of the user's", "team", Maker::OtherHardLink, append, true},
        {"another user's file in the user's folder that a group he is not in may write", "group", Maker::Other, append,
         false},
        {"a file with a second name in the user's folder that a group he is not in may write", "group",
         Maker::OtherHardLink, append, false},
        {"the user's own file in his folder that a group he is not in may write", "group", Maker::Me, append, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SharedFolder shared;
        ASSERT_TRUE(shared.isValid());
        QTemporaryDir plainDir;
        ASSERT_EQ(::chmod(local(plainDir.path()).constData(), 0777), 0);
        const QByteArray theirs = local(shared.file("theirs"));
        ASSERT_TRUE(OtherUser().run([&] { return ::mkdir(theirs.constData(), 0777) == 0; }));
        for (const char *name : {"team", "group"}) {
            const QByteArray made = local(shared.file(QString::fromLatin1(name)));
            const gid_t group = name == std::string_view("team") ? ::getegid() : gid_t(OtherUser().uid());
            ASSERT_TRUE(::mkdir(made.constData(), 0700) == 0 && ::chown(made.constData(), uid_t(-1), group) == 0
                        && ::chmod(made.constData(), 02775) == 0);
        }
        const QLatin1String kind(c.folder);
        const QString folder = kind == QLatin1String("plain") ? plainDir.path()
            : kind == QLatin1String("theirs")                 ? shared.file("theirs")
            : kind == QLatin1String("team")                   ? shared.file("team")
            : kind == QLatin1String("group")                  ? shared.file("group")
                                                              : shared.path();
        // In the team folder the other user is the user's teammate.
        const OtherUser other = kind == QLatin1String("team") ? OtherUser().inGroup(::getegid()) : OtherUser();
        const QString path = folder + "/1.csv";
        const QByteArray file = local(path);
        const QByteArray own = local(folder + "/.own");
        const QByteArray header("Time,Station Name\r\n");
        switch (c.maker) {
        case Maker::Other:
            ASSERT_TRUE(other.run([&] { return makeFile(file, header); }));
            break;
        case Maker::OtherHardLink:
            ASSERT_TRUE(other.run(
                [&] { return makeFile(own, header) && ::link(own.constData(), file.constData()) == 0; }));
            break;
        case Maker::Me:
            ASSERT_TRUE(makeFile(file, header, 0644));
            break;
        case Maker::MeHardLink:
            ASSERT_TRUE(makeFile(file, header, 0644) && ::link(file.constData(), own.constData()) == 0);
            break;
        case Maker::Nobody:
            break;
        }
        const QByteArray before = contentOf(path);

        const Opened opened = appendRecord(path, c.flags);
        EXPECT_FALSE(opened.waited);
        EXPECT_EQ(opened.fd >= 0, c.opened);
        EXPECT_EQ(opened.error, c.opened ? 0 : EACCES);
        const bool wrote = c.opened && (c.flags & O_ACCMODE) != O_RDONLY;
        EXPECT_EQ(contentOf(path), wrote ? before + "record\r\n" : before);
    }
}

// A file the program made is removed through the folder it was opened in, and only while
// its name there still names it. The scene: the station folder is another user's, in the
// shared folder; the victim's old logs lie elsewhere. Between the open and the removal
// that user swaps the folder for a link to the victim's logs, or puts something else at
// the file's name.
TEST(GuardedFilesTest, ARemovalGoesThroughTheFolderOpenedAndOnlyOfTheFileOpened)
{
    if (!OtherUser::available())
        GTEST_SKIP() << "playing another user needs root";
    enum class Move { None, FolderToLink, FileReplaced, FileToLink };
    struct Case {
        const char *name;
        Move move;
        bool removed;
    };
    const Case cases[] = {
        {"nothing changed", Move::None, true},
        {"the station folder swapped for a link to the victim's logs", Move::FolderToLink, true},
        {"the file replaced by one of the other user's", Move::FileReplaced, false},
        {"the file replaced by a link to the victim's log", Move::FileToLink, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir victim;
        for (const char *name : {"1.csv", "2.csv", "3.csv"})
            ASSERT_TRUE(writeFile(victim.filePath(name), QByteArray("old log ") + name));
        SharedFolder shared;
        ASSERT_TRUE(shared.isValid());
        const QByteArray station = local(shared.file("St"));
        const QByteArray moved = local(shared.file("St.old"));
        const QByteArray file = station + "/1.csv";
        const QByteArray victimFolder = local(victim.path());
        ASSERT_TRUE(OtherUser().run([&] { return ::mkdir(station.constData(), 0777) == 0; }));

        platform::GuardedOpen opened
            = openGuarded(shared.file("St/1.csv"), O_WRONLY | O_APPEND | O_CREAT | O_EXCL, 0644);
        ASSERT_GE(opened.fd, 0);
        ::close(opened.fd);
        ASSERT_TRUE(opened.place.isValid());
        ASSERT_TRUE(OtherUser().run([&] {
            switch (c.move) {
            case Move::None:
                return true;
            case Move::FolderToLink:
                return ::rename(station.constData(), moved.constData()) == 0
                    && ::symlink(victimFolder.constData(), station.constData()) == 0;
            case Move::FileReplaced:
                return ::rename(file.constData(), (station + "/mine").constData()) == 0 && makeFile(file, "theirs");
            case Move::FileToLink:
                return ::rename(file.constData(), (station + "/mine").constData()) == 0
                    && ::symlink((victimFolder + "/1.csv").constData(), file.constData()) == 0;
            }
            return false;
        }));

        EXPECT_EQ(opened.place.removeIfSame(), c.removed);
        for (const char *name : {"1.csv", "2.csv", "3.csv"})
            EXPECT_EQ(contentOf(victim.filePath(name)), QByteArray("old log ") + name);
        switch (c.move) {
        case Move::None:
            EXPECT_FALSE(QFile::exists(shared.file("St/1.csv")));
            break;
        case Move::FolderToLink:
            EXPECT_FALSE(QFile::exists(shared.file("St.old/1.csv")));
            break;
        case Move::FileReplaced:
            EXPECT_EQ(contentOf(shared.file("St/1.csv")), "theirs");
            break;
        case Move::FileToLink:
            EXPECT_TRUE(QFileInfo(shared.file("St/1.csv")).isSymLink());
            break;
        }
    }
}

// A replacement puts the copy it wrote in place only while the copy's name still names
// it: in another user's folder that user may put a file of theirs at the copy's name
// between the write and the rename. Untouched, the replacement goes through as before.
TEST(GuardedFilesTest, AReplacementPutsInPlaceOnlyTheCopyItWrote)
{
    if (!OtherUser::available())
        GTEST_SKIP() << "playing another user needs root";
    for (const bool swapped : {true, false}) {
        SCOPED_TRACE(swapped ? "the copy swapped for the other user's file" : "nothing changed");
        SharedFolder shared;
        ASSERT_TRUE(shared.isValid());
        const QByteArray theirs = local(shared.file("theirs"));
        ASSERT_TRUE(OtherUser().run([&] { return ::mkdir(theirs.constData(), 0777) == 0; }));
        const QString path = shared.file("theirs/form.json");
        ASSERT_TRUE(writeFile(path, "old"));
        int raced = 0;
        platform::setLinkGuardRaceHook([&](const QString &) {
            if (raced++ > 0 || !swapped)
                return;
            const QStringList copies = QDir(shared.file("theirs")).entryList({"form.json.*"}, QDir::Files);
            ASSERT_EQ(copies.size(), 1);
            const QByteArray copy = theirs + "/" + local(copies[0]);
            EXPECT_TRUE(OtherUser().run(
                [&] { return ::unlink(copy.constData()) == 0 && makeFile(copy, "planted by the other user"); }));
        });
        const platform::GuardedReplace written = replaceGuarded(path, "new");
        platform::setLinkGuardRaceHook({});
        EXPECT_EQ(raced, 1);
        EXPECT_EQ(written.written, !swapped);
        EXPECT_EQ(contentOf(path), swapped ? "old" : "new");
        // The other user's file is theirs to remove; nothing of the program's stays.
        EXPECT_EQ(QDir(shared.file("theirs")).entryList(QDir::Files).size(), swapped ? 2 : 1);
    }
}

// A file the user made read-only is not replaced: the write fails and the old content
// and mode stay. Root may write to anything, so for root a file is read-only when no one
// may write to it; for another user it is one that user may not write to. Files that can
// be written are replaced as before and keep their mode.
TEST(GuardedFilesTest, AReadOnlyFileIsNotReplaced)
{
    struct Case {
        const char *name;
        mode_t mode;
        bool replaced;
    };
    const Case cases[] = {
        {"read-only for all (chmod 444)", 0444, false},
        {"read-only for the owner alone", 0400, false},
        {"read and write for the owner", 0644, true},
        {"private", 0600, true},
        {"write for the owner only", 0200, true},
        {"write for the group only", 0464, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath("MSCON.DLL");
        ASSERT_TRUE(writeFile(path, "[Main]\r\nconfig=old\r\n"));
        ASSERT_EQ(::chmod(local(path).constData(), c.mode), 0);
        const bool root = ::geteuid() == 0;
        // Not root, a file is writable by its owner exactly when the owner's bit says so.
        const bool replaced = root ? c.replaced : (c.mode & S_IWUSR) != 0;
        const platform::GuardedReplace written = replaceGuarded(path, "[Main]\r\nconfig=new\r\n");
        EXPECT_EQ(written.written, replaced);
        EXPECT_EQ(written.error.isEmpty(), replaced);
        EXPECT_EQ(contentOf(path), replaced ? "[Main]\r\nconfig=new\r\n" : "[Main]\r\nconfig=old\r\n");
        EXPECT_EQ(modeOf(path) & 07777, c.mode);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }
}

// The same for a user who is not root, played by the other user in a folder of theirs:
// their chmod 444 file stays, their 0644 file is replaced.
TEST(GuardedFilesTest, AReadOnlyFileOfAnotherUserIsNotReplacedByThatUser)
{
    if (!OtherUser::available())
        GTEST_SKIP() << "playing another user needs root";
    for (const mode_t mode : {mode_t(0444), mode_t(0644)}) {
        SCOPED_TRACE(mode);
        SharedFolder shared;
        ASSERT_TRUE(shared.isValid());
        const QByteArray theirs = local(shared.file("theirs"));
        const QString path = shared.file("theirs/MSCON.DLL");
        const QByteArray file = local(path);
        ASSERT_TRUE(OtherUser().run([&] {
            return ::mkdir(theirs.constData(), 0755) == 0 && makeFile(file, "old", mode);
        }));
        const bool replaced = OtherUser().run([&] { return replaceGuarded(path, "new").written; });
        EXPECT_EQ(replaced, mode == 0644);
        EXPECT_EQ(contentOf(path), mode == 0644 ? "new" : "old");
        EXPECT_EQ(modeOf(path) & 07777, mode);
    }
}

}  // namespace
}  // namespace lumaro::test
