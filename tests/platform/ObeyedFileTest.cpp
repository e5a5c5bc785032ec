#include "platform/base/IniProfile.h"
#include "platform/base/ObeyedFile.h"
#include "tests/support/AccessList.h"
#include "tests/support/FileBytes.h"
#include "tests/support/OtherUser.h"
#include "tests/support/UnsharedFolder.h"

#include <QFile>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumaro::test {
namespace {

QByteArray local(const QString &path)
{
    return QFile::encodeName(path);
}

bool file(const QString &path, uid_t owner, mode_t mode = 0644, gid_t group = gid_t(-1))
{
    const QByteArray p = local(path);
    return makeFile(p, "[Database]\nDriver=x\n") && ::chown(p.constData(), owner, group == gid_t(-1) ? owner : group) == 0
        && ::chmod(p.constData(), mode) == 0;
}

bool link(const QString &path, const QString &target, uid_t owner)
{
    const QByteArray p = local(path);
    return ::symlink(local(target).constData(), p.constData()) == 0 && ::lchown(p.constData(), owner, owner) == 0;
}

struct Scene {
    QString base;
    uid_t me, other, colleague;
    gid_t team;
    QString at(const char *name) const { return base + u'/' + QString::fromUtf8(name); }
    bool tmp() const { return makeOwnedFolder(at("tmp"), 0, 0, 01777); }
    bool home() const { return makeOwnedFolder(at("home"), me, me, 0700); }
};

enum class Reader { Me, MeInTeam, ColleagueInTeam };

// Who plays the reader, and the owner name a refusal must carry ("user ID <n>").
OtherUser readerOf(Reader reader, const OtherUser &me, const OtherUser &colleague, gid_t team)
{
    switch (reader) {
    case Reader::Me:
        return me;
    case Reader::MeInTeam:
        return me.inGroup(team);
    case Reader::ColleagueInTeam:
        return colleague.inGroup(team);
    }
    return me;
}

// A file the program obeys (a settings file, Report.ini, a template) is used only where the
// user could write it. In a shared folder, or in another user's folder below one, another
// user's file, root's file in another user's folder, a file with a second name, a file
// others may write to (every user, or a group the user is not in) and another user's link
// are refused, the message naming the file and whose it is. The user's own file and
// root's there are read, and so are files in folders below no shared one as before: a file
// others may write in the user's private folder, another user's file in root's folder, a
// colleague's file in a team folder (2775) for both operators.
TEST(ObeyedFileTest, AFileIsObeyedOnlyWhereTheUserCouldWriteIt)
{
    if (!OtherUser::available())
        GTEST_SKIP() << "playing other users needs root";
    const OtherUser me(3);
    const OtherUser attacker(0);
    const OtherUser colleague(2);
    const gid_t team = OtherUser(4).uid();
    struct Case {
        const char *name;
        std::function<bool(const Scene &)> setUp;
        const char *path;     // below the base folder
        const char *refusal;  // words of the message, or nullptr when the file is read
        enum { None, Other, Colleague, Root } owner = None;  // whose the message says the file is
        Reader reader = Reader::Me;
    };
    const Case cases[] = {
        {"the user's own file in a shared folder", [](const Scene &s) { return s.tmp() && file(s.at("tmp/f"), s.me); },
         "tmp/f", nullptr},
        {"root's file in a shared folder", [](const Scene &s) { return s.tmp() && file(s.at("tmp/f"), 0); }, "tmp/f",
         nullptr},
        {"another user's file in a shared folder", [](const Scene &s) { return s.tmp() && file(s.at("tmp/f"), s.other); },
         "tmp/f", "belongs to", Case::Other},
        {"another user's file in his folder below a shared one",
         [](const Scene &s) {
             return s.tmp() && makeOwnedFolder(s.at("tmp/x"), s.other, s.other, 0755) && file(s.at("tmp/x/f"), s.other);
         },
         "tmp/x/f", "belongs to", Case::Other},
        {"root's file in another user's folder below a shared one",
         [](const Scene &s) {
             return s.tmp() && makeOwnedFolder(s.at("tmp/x"), s.other, s.other, 0755) && file(s.at("tmp/x/f"), 0);
         },
         "tmp/x/f", "belongs to root", Case::Root},
        {"the user's own file with a second name in a shared folder",
         [](const Scene &s) {
             return s.tmp() && file(s.at("tmp/f"), s.me)
                 && ::link(local(s.at("tmp/f")).constData(), local(s.at("tmp/g")).constData()) == 0;
         },
         "tmp/f", "second name"},
        {"the user's own file every user may write, in a shared folder",
         [](const Scene &s) { return s.tmp() && file(s.at("tmp/f"), s.me, 0666); }, "tmp/f", "written by every user"},
        {"the user's own file a group he is not in may write, in a shared folder",
         [](const Scene &s) { return s.tmp() && file(s.at("tmp/f"), s.me, 0664, s.team); }, "tmp/f",
         "which this user is not in"},
        {"the user's own file whose access list lets another user write, in a shared folder",
         [](const Scene &s) {
             return s.tmp() && file(s.at("tmp/f"), s.me)
                 && addAccessEntry(s.at("tmp/f"), QStringLiteral("u:%1:rw").arg(s.other));
         },
         "tmp/f", "through its access list"},
        {"the user's own file whose access list lets only his team read, in a shared folder",
         [](const Scene &s) {
             return s.tmp() && file(s.at("tmp/f"), s.me)
                 && addAccessEntry(s.at("tmp/f"), QStringLiteral("g:%1:r").arg(s.team));
         },
         "tmp/f", nullptr},
        {"another user's link in a shared folder to the user's own file",
         [](const Scene &s) {
             return s.tmp() && s.home() && file(s.at("home/f"), s.me) && link(s.at("tmp/f"), s.at("home/f"), s.other);
         },
         "tmp/f", "link that another user put"},
        {"the user's own link in a shared folder to his own file",
         [](const Scene &s) {
             return s.tmp() && s.home() && file(s.at("home/f"), s.me) && link(s.at("tmp/f"), s.at("home/f"), s.me);
         },
         "tmp/f", nullptr},
        {"the user's own file his team may write, in his team folder below a shared one",
         [](const Scene &s) {
             return s.tmp() && makeOwnedFolder(s.at("tmp/team"), s.me, s.team, 02775) && file(s.at("tmp/team/f"), s.me, 0664, s.team);
         },
         "tmp/team/f", nullptr, Case::None, Reader::MeInTeam},
        {"a colleague's file in his team folder below a shared one",
         [](const Scene &s) {
             return s.tmp() && makeOwnedFolder(s.at("tmp/team"), s.colleague, s.team, 02775)
                 && file(s.at("tmp/team/f"), s.colleague, 0664, s.team);
         },
         "tmp/team/f", "belongs to", Case::Colleague, Reader::MeInTeam},
        {"the user's own file every user may write, in his private folder",
         [](const Scene &s) { return s.home() && file(s.at("home/f"), s.me, 0666); }, "home/f", nullptr},
        {"another user's file in root's folder",
         [](const Scene &s) { return makeOwnedFolder(s.at("opt"), 0, 0, 0755) && file(s.at("opt/f"), s.other); }, "opt/f",
         nullptr},
        {"a colleague's file in a team folder below no shared one, read by the user",
         [](const Scene &s) {
             return makeOwnedFolder(s.at("team"), s.colleague, s.team, 02775) && file(s.at("team/f"), s.colleague, 0664, s.team);
         },
         "team/f", nullptr, Case::None, Reader::MeInTeam},
        {"the user's file in a team folder below no shared one, read by his colleague",
         [](const Scene &s) {
             return makeOwnedFolder(s.at("team"), s.colleague, s.team, 02775) && file(s.at("team/f"), s.me, 0664, s.team);
         },
         "team/f", nullptr, Case::None, Reader::ColleagueInTeam},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        UnsharedFolder base(me);
        if (!base.isValid())
            GTEST_SKIP() << kUnsharedFolderMissing;
        const Scene scene{base.path(), me.uid(), attacker.uid(), colleague.uid(), team};
        ASSERT_TRUE(c.setUp(scene));
        const QString path = scene.at(c.path);
        const uid_t owners[] = {0, attacker.uid(), colleague.uid(), 0};
        const QString owner = c.owner == Case::Root ? QStringLiteral("root")
                                                    : QStringLiteral("user ID %1").arg(owners[c.owner]);
        EXPECT_TRUE(readerOf(c.reader, me, colleague, team).run([&] {
            const platform::ObeyedRead read = platform::readObeyed(path);
            const bool right = c.refusal ? read.refusal && read.refusal->contains(QString::fromUtf8(c.refusal))
                    && read.refusal->contains(path) && (c.owner == Case::None || read.refusal->contains(owner))
                    && read.bytes.isEmpty()
                                         : read.ok() && read.bytes.startsWith("[Database]");
            if (!right)
                std::fprintf(stderr, "%s\n", read.refusal ? qPrintable(*read.refusal) : read.ok() ? "read" : "failed");
            return right;
        }));
    }
}

// A missing file (also below a missing folder), an unreadable or a non-regular one is no
// refusal: it fails as it did, and the caller goes on as without the file.
TEST(ObeyedFileTest, AMissingOrUnreadableFileIsNoRefusal)
{
    if (!OtherUser::available())
        GTEST_SKIP() << "playing other users needs root";
    const OtherUser me(3);
    UnsharedFolder base(me);
    if (!base.isValid())
        GTEST_SKIP() << kUnsharedFolderMissing;
    const Scene scene{base.path(), me.uid(), OtherUser(0).uid(), OtherUser(2).uid(), OtherUser(4).uid()};
    ASSERT_TRUE(scene.tmp() && file(scene.at("tmp/closed"), scene.me, 0000)
                && ::mkfifo(local(scene.at("tmp/fifo")).constData(), 0644) == 0
                && ::chown(local(scene.at("tmp/fifo")).constData(), scene.me, scene.me) == 0);
    const struct {
        const char *path;
        int error;
    } cases[] = {{"tmp/missing", ENOENT}, {"tmp/missing-folder/f", ENOENT}, {"tmp/closed", EACCES}, {"tmp/fifo", ENXIO}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_TRUE(me.run([&] {
            const platform::ObeyedRead read = platform::readObeyed(scene.at(c.path));
            return !read.refusal && read.error == c.error;
        }));
    }
}

// The settings file read as obeyed: another user's in a shared program folder, or the
// user's own that every user may write to there, reads as a missing file, its refusal
// names it, and a write that keeps the rest of it fails and leaves it as it was; the same
// file read as data (an imported parameter file) is read as before. The user's own file
// and root's there are read, and the user's own is written.
TEST(ObeyedFileTest, AProfileReadAsObeyedIsReadOnlyWhereTheUserCouldWriteIt)
{
    if (!OtherUser::available())
        GTEST_SKIP() << "playing other users needs root";
    const OtherUser me(3);
    const OtherUser attacker(0);
    const struct {
        const char *name;
        uid_t owner;
        mode_t mode;
        const char *refusal;  // words of the refusal, or nullptr when the file is used
        bool writable = false;  // the user may write the file
    } cases[] = {{"another user's settings file", attacker.uid(), 0644, "belongs to user ID"},
                 {"the user's own that every user may write to", me.uid(), 0666, "written by every user", true},
                 {"the user's own", me.uid(), 0644, nullptr, true},
                 {"root's, which the user may not write", 0, 0644, nullptr}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        UnsharedFolder base(me);
        if (!base.isValid())
            GTEST_SKIP() << kUnsharedFolderMissing;
        const Scene scene{base.path(), me.uid(), attacker.uid(), 0, 0};
        const QString ini = scene.at("tmp/MSCON.DLL");
        ASSERT_TRUE(scene.tmp() && file(ini, c.owner, c.mode));
        const QByteArray before = contentOf(ini);
        EXPECT_TRUE(me.run([&] {
            using platform::ProfileUse;
            const QString obeyed = platform::readProfileString(ini, "Database", "Driver", "none", 500, ProfileUse::Obeyed);
            const QStringList keys = platform::readProfileKeys(ini, "Database", ProfileUse::Obeyed);
            const std::optional<QString> refusal = platform::profileRefusal(ini);
            const QString data = platform::readProfileString(ini, "Database", "Driver", "none");
            const bool written = platform::writeProfileString(ini, "Main", "config", "mine",
                                                              platform::ProfileAccess::OwnerOnly, ProfileUse::Obeyed);
            const bool right = data == "x"
                && (!c.refusal ? obeyed == "x" && keys == QStringList{"Driver"} && !refusal && written == c.writable
                               : obeyed == "none" && keys.isEmpty() && refusal && refusal->contains(ini)
                                     && refusal->contains(QString::fromUtf8(c.refusal)) && !written);
            if (!right)
                std::fprintf(stderr, "obeyed %s, data %s, %s\n", qPrintable(obeyed), qPrintable(data),
                             refusal ? qPrintable(*refusal) : "used");
            return right;
        }));
        if (c.refusal || !c.writable) {
            EXPECT_EQ(contentOf(ini), before);
        }
    }
}

// Code loaded by its path runs as the user: no other user may swap it or a folder on its
// way, nor change the file. Root's and the user's own libraries in their folders, his own
// in a shared sticky folder and a colleague's in a team folder of the user's group are
// loaded; one in a folder every user may write to without the sticky bit, another user's
// (in root's folder or a shared one), and one others may write to are not, the message
// naming the library and why. A missing file is the loader's to report.
TEST(ObeyedFileTest, ALibraryIsLoadedOnlyWhereNoOtherUserCanChangeIt)
{
    if (!OtherUser::available())
        GTEST_SKIP() << "playing other users needs root";
    const OtherUser me(3);
    const OtherUser attacker(0);
    const OtherUser colleague(2);
    const gid_t team = OtherUser(4).uid();
    struct Case {
        const char *name;
        std::function<bool(const Scene &)> setUp;
        const char *path;
        const char *refusal;
        bool inTeam = false;
    };
    const Case cases[] = {
        {"root's library in root's folder",
         [](const Scene &s) { return makeOwnedFolder(s.at("opt"), 0, 0, 0755) && file(s.at("opt/l.so"), 0, 0755); }, "opt/l.so",
         nullptr},
        {"the user's own library in his folder",
         [](const Scene &s) { return s.home() && file(s.at("home/l.so"), s.me, 0755); }, "home/l.so", nullptr},
        {"the user's own library in a shared sticky folder",
         [](const Scene &s) { return s.tmp() && file(s.at("tmp/l.so"), s.me, 0755); }, "tmp/l.so", nullptr},
        {"a colleague's library in a team folder of the user's group",
         [](const Scene &s) {
             return makeOwnedFolder(s.at("team"), s.colleague, s.team, 02775) && file(s.at("team/l.so"), s.colleague, 0775, s.team);
         },
         "team/l.so", nullptr, true},
        {"the user's own library in a folder every user may write to without the sticky bit",
         [](const Scene &s) { return makeOwnedFolder(s.at("ww"), 0, 0, 0777) && file(s.at("ww/l.so"), s.me, 0755); }, "ww/l.so",
         "no sticky bit"},
        {"another user's library in root's folder",
         [](const Scene &s) { return makeOwnedFolder(s.at("opt"), 0, 0, 0755) && file(s.at("opt/l.so"), s.other, 0755); },
         "opt/l.so", "who may change it"},
        {"another user's library in a shared sticky folder",
         [](const Scene &s) { return s.tmp() && file(s.at("tmp/l.so"), s.other, 0755); }, "tmp/l.so",
         "who may change it"},
        {"root's library every user may write to",
         [](const Scene &s) { return makeOwnedFolder(s.at("opt"), 0, 0, 0755) && file(s.at("opt/l.so"), 0, 0777); }, "opt/l.so",
         "written by every user"},
        {"root's library whose access list lets another user write",
         [](const Scene &s) {
             return makeOwnedFolder(s.at("opt"), 0, 0, 0755) && file(s.at("opt/l.so"), 0, 0755)
                 && addAccessEntry(s.at("opt/l.so"), QStringLiteral("u:%1:rwx").arg(s.other));
         },
         "opt/l.so", "through its access list"},
        {"a missing library in a shared sticky folder", [](const Scene &s) { return s.tmp(); }, "tmp/l.so",
         "would be made by name"},
        {"a library below a missing folder in a shared sticky folder", [](const Scene &s) { return s.tmp(); },
         "tmp/x/l.so", "is missing in the folder"},
        {"a missing library in the user's own folder", [](const Scene &s) { return s.home(); }, "home/l.so", nullptr},
        {"a missing library in root's folder", [](const Scene &s) { return makeOwnedFolder(s.at("opt"), 0, 0, 0755); },
         "opt/l.so", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        UnsharedFolder base(me);
        if (!base.isValid())
            GTEST_SKIP() << kUnsharedFolderMissing;
        const Scene scene{base.path(), me.uid(), attacker.uid(), colleague.uid(), team};
        ASSERT_TRUE(c.setUp(scene));
        const QString path = scene.at(c.path);
        EXPECT_TRUE((c.inTeam ? me.inGroup(team) : me).run([&] {
            const std::optional<QString> refusal = platform::codeLoadRefusal(path);
            const bool right = c.refusal ? refusal && refusal->contains(QString::fromUtf8(c.refusal))
                    && refusal->startsWith(QStringLiteral("The library %1 is not loaded").arg(path))
                                         : !refusal;
            if (!right)
                std::fprintf(stderr, "%s\n", refusal ? qPrintable(*refusal) : "accepted");
            return right;
        }));
    }
}

}  // namespace
}  // namespace lumaro::test
