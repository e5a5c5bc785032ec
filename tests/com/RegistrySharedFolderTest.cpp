#include "platform/base/LinkGuard.h"
#include "platform/com/ComHost.h"
#include "platform/com/Registry.h"
#include "tests/support/FileBytes.h"
#include "tests/support/OtherUser.h"
#include "tests/support/SharedFolder.h"

#include "ComTestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <fcntl.h>
#include <algorithm>
#include <functional>
#include <utility>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace lumaro::com;
using namespace lumaro::test;

namespace {

const QUuid counterClass = guidFromText(u"{0B7C4A10-3E1B-4C57-9C0B-1A2B3C4D5E12}");
const QUuid gaugeClass = guidFromText(u"{0B7C4A10-3E1B-4C57-9C0B-1A2B3C4D5E02}");

// A registry that names the counter class and its library, as registering it writes.
QByteArray counterRegistry()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("registry.json");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LUMARO_COM_REGISTRY", file);
    const ToolRun run = runTool(binFile("regsvr32"), {"/s", comLibFile("ComTestCounter.dll")}, env);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    return contentOf(file);
}

bool writeAs(const QByteArray &path, const QByteArray &bytes, mode_t mode)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, mode);
    const bool written = fd >= 0 && ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size()
        && ::fchmod(fd, mode) == 0;
    if (fd >= 0)
        ::close(fd);
    return written;
}

mode_t modeOf(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

struct RegistryRun {
    bool ended = false;
    int exitCode = -1;
    QString err;
};

// regsvr32 on the library with the registry at `registry`, given a bounded time: a run
// that waits on something another user put there is ended and reported as such.
RegistryRun registerWith(const QString &registry, const QString &library)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LUMARO_COM_REGISTRY", registry);
    process.setProcessEnvironment(env);
    process.start(binFile("regsvr32"), {library});
    RegistryRun run;
    if (!process.waitForStarted(10000))
        return run;
    run.ended = process.waitForFinished(30000);
    if (!run.ended) {
        process.kill();
        process.waitForFinished(10000);
        return run;
    }
    run.exitCode = process.exitCode();
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

struct Scene {
    const SharedFolder &shared;
    QString registry;      // the name the program is given, in the shared folder
    QString ownElsewhere;  // the user's own registry in a folder of its own
    QByteArray counter;    // registry contents that name the counter class
    OtherUser other;
};

}  // namespace

// The registry names libraries the host loads and runs. In a shared sticky folder,
// another user plants a registry of theirs, or a link to the user's own registry kept
// elsewhere; the user's own file that others may write (world, or a group that is not
// the user's private one) is as good as theirs. None is
// read, none is written, and regsvr32 says why. The user's own file, root's file read
// by another user and the user's own link work as before.
TEST(RegistrySharedFolder, OnlyAFileOfTheUserOrRootThatNoOneElseWritesIsUsed)
{
    if (!OtherUser::available())
        GTEST_SKIP() << "playing another user needs root";
    struct RegistryCase {
        const char *name;
        std::function<bool(const Scene &)> plant;  // what stands at the registry's name
        const char *refusal;                        // words of the reason, or nullptr when used
        bool readByAnotherUser = false;             // the reader is a third user, not the test
        // The folder "sub" in the shared one that holds the registry: none (the registry
        // lies in the shared folder), the other user's 1777 folder, a shared folder
        // without the sticky bit, the user's own 1777 folder or the user's team folder.
        enum { Shared, TheirSticky, NotSticky, OwnSticky, OwnTeam } place = Shared;
    };
    const auto ownFile = [](mode_t mode) {
        return [mode](const Scene &s) { return writeAs(QFile::encodeName(s.registry), s.counter, mode); };
    };
    const char *const foreign = "belongs to another user";
    const char *const writable = "others may write to it";
    const RegistryCase cases[] = {
        {"another user's registry file in the shared folder",
         [](const Scene &s) {
             const QByteArray path = QFile::encodeName(s.registry);
             return s.other.run([&] { return writeAs(path, s.counter, 0644); });
         },
         foreign},
        {"another user's link to the user's own registry kept elsewhere",
         [](const Scene &s) {
             const QByteArray target = QFile::encodeName(s.ownElsewhere);
             const QByteArray link = QFile::encodeName(s.registry);
             return s.other.run([&] { return ::symlink(target.constData(), link.constData()) == 0; });
         },
         "其他用户在共享目录中放置的链接"},
        {"the user's own registry that others may write", ownFile(0666), writable},
        {"the user's own registry that a shared group may write",
         [](const Scene &s) {
             const QByteArray path = QFile::encodeName(s.registry);
             return writeAs(path, s.counter, 0664) && ::chown(path.constData(), uid_t(-1), s.other.uid()) == 0;
         },
         writable},
        {"the user's own registry that only the user's private group may write", ownFile(0664), nullptr},
        {"root's registry that others may write, read by another user", ownFile(0646), writable, true},
        {"the user's own registry", ownFile(0644), nullptr},
        {"the user's own private registry", ownFile(0600), nullptr},
        {"the user's own link to its registry kept elsewhere",
         [](const Scene &s) { return QFile::link(s.ownElsewhere, s.registry); }, nullptr},
        {"root's registry, read by another user", ownFile(0644), nullptr, true},
        {"another user's link to the user's own registry, in their own 1777 folder",
         [](const Scene &s) {
             const QByteArray target = QFile::encodeName(s.ownElsewhere);
             const QByteArray link = QFile::encodeName(s.registry);
             return s.other.run([&] { return ::symlink(target.constData(), link.constData()) == 0; });
         },
         "其他用户在共享目录中放置的链接", false, RegistryCase::TheirSticky},
        {"another user's link to the user's own registry, in a shared folder without the sticky bit",
         [](const Scene &s) {
             const QByteArray target = QFile::encodeName(s.ownElsewhere);
             const QByteArray link = QFile::encodeName(s.registry);
             return s.other.run([&] { return ::symlink(target.constData(), link.constData()) == 0; });
         },
         "其他用户在共享目录中放置的链接", false, RegistryCase::NotSticky},
        {"the user's own link to its registry, in a 1777 folder of the user's own",
         [](const Scene &s) { return QFile::link(s.ownElsewhere, s.registry); }, nullptr, false, RegistryCase::OwnSticky},
        {"the user's own registry in a team folder of the user's own", ownFile(0644), nullptr, false,
         RegistryCase::OwnTeam},
    };
    const QByteArray counter = counterRegistry();
    ASSERT_FALSE(counter.isEmpty());
    for (const RegistryCase &c : cases) {
        SCOPED_TRACE(c.name);
        SharedFolder shared;
        ASSERT_TRUE(shared.isValid());
        QTemporaryDir elsewhere;
        QString folder = shared.path();
        if (c.place != RegistryCase::Shared) {
            folder = shared.file("sub");
            const QByteArray sub = QFile::encodeName(folder);
            const bool team = c.place == RegistryCase::OwnTeam;
            ASSERT_EQ(::mkdir(sub.constData(), 0700), 0);
            ASSERT_EQ(::chown(sub.constData(), c.place == RegistryCase::TheirSticky ? OtherUser().uid() : uid_t(-1),
                              team ? gid_t(OtherUser().uid()) : gid_t(-1)),
                      0);
            ASSERT_EQ(::chmod(sub.constData(), team                                  ? 02775
                                                   : c.place == RegistryCase::NotSticky ? 0777
                                                                                        : 01777),
                      0);
        }
        const Scene scene{shared, folder + "/registry.json", elsewhere.filePath("own.json"), counter, OtherUser()};
        ASSERT_TRUE(writeFile(scene.ownElsewhere, counter));
        ASSERT_TRUE(c.plant(scene));
        const QByteArray before = contentOf(scene.registry);
        const Registry registry(scene.registry);

        if (c.readByAnotherUser) {
            const bool used = OtherUser(1).run([&] {
                RegistryContents contents;
                return registry.read(&contents) == hr::Ok && contents.classes.contains(counterClass);
            });
            EXPECT_EQ(used, c.refusal == nullptr);
            continue;
        }

        RegistryContents contents;
        std::unique_ptr<Dispatch> object;
        const HResult created = createObject(u"ComTestCounter.Counter", &object, registry);
        const RegistryRun run = registerWith(scene.registry, comLibFile("ComTestGauge.ocx"));
        ASSERT_TRUE(run.ended);
        const HResult read = registry.read(&contents);
        if (c.refusal) {
            EXPECT_EQ(read, hr::ReadRegistry);
            EXPECT_EQ(contents, RegistryContents());
            const QString refusal = registry.refusal().value_or(QString());
            EXPECT_TRUE(refusal.contains(QString::fromUtf8(c.refusal))) << refusal.toStdString();
            EXPECT_EQ(created, hr::ReadRegistry);
            EXPECT_FALSE(object);
            EXPECT_EQ(run.exitCode, 5);
            EXPECT_TRUE(!refusal.isEmpty() && run.err.contains(refusal)) << run.err.toStdString();
            EXPECT_EQ(contentOf(scene.registry), before);
            EXPECT_EQ(contentOf(scene.ownElsewhere), counter);
        } else {
            EXPECT_EQ(read, hr::Ok);
            EXPECT_FALSE(registry.refusal());
            EXPECT_TRUE(contents.classes.contains(counterClass));
            EXPECT_TRUE(contents.classes.contains(gaugeClass));
            EXPECT_EQ(created, hr::Ok);
            EXPECT_TRUE(object);
            EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        }
    }
}

// What stands at the registry's name or at its lock's name may be another user's FIFO,
// which an open for reading would wait on for ever, a socket, or their link to a file of
// the user's; or another process may hold the lock. regsvr32 ends with its failure (at
// once, or after its wait for the lock), says why and writes nothing; a fresh registry
// and the lock file an earlier registration left work as before. The lock file is the
// user's alone (0600), so no other user can open it to hold every registration off.
TEST(RegistrySharedFolder, NeitherTheFileNorItsLockIsWaitedOnOrFollowed)
{
    if (!OtherUser::available())
        GTEST_SKIP() << "playing another user needs root";
    struct LockCase {
        const char *name;
        std::function<bool(const SharedFolder &, const QString &victim)> plant;
        bool registered;
        const char *says;  // what regsvr32's message names as the cause
    };
    const OtherUser other;
    const auto fifoAt = [&other](const char *name) {
        return [&other, name](const SharedFolder &shared, const QString &) {
            const QByteArray path = QFile::encodeName(shared.file(name));
            return other.run([&] { return ::mkfifo(path.constData(), 0666) == 0; });
        };
    };
    const auto socketAtRegistry = [&other](const SharedFolder &shared, const QString &) {
        const QByteArray path = QFile::encodeName(shared.file("registry.json"));
        return other.run([&] {
            const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address {};
            address.sun_family = AF_UNIX;
            if (s < 0 || std::size_t(path.size()) >= sizeof address.sun_path)
                return false;
            std::copy(path.begin(), path.end(), address.sun_path);
            return ::bind(s, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
        });
    };
    // The lock, held by this test's process while regsvr32 runs.
    int heldLock = -1;
    const auto lockHeld = [&heldLock](const SharedFolder &shared, const QString &) {
        heldLock = ::open(QFile::encodeName(shared.file("registry.json.lock")).constData(),
                          O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
        return heldLock >= 0 && ::flock(heldLock, LOCK_EX | LOCK_NB) == 0;
    };
    const LockCase cases[] = {
        {"another user's FIFO at the registry's name", fifoAt("registry.json"), false, "is not a plain file"},
        {"another user's socket at the registry's name", socketAtRegistry, false, "is not a plain file"},
        {"another user's FIFO at the lock's name", fifoAt("registry.json.lock"), false,
         "registry.json.lock is not a plain file"},
        {"another user's link at the lock's name to a file of the user's",
         [&other](const SharedFolder &shared, const QString &victim) {
             const QByteArray target = QFile::encodeName(victim);
             const QByteArray link = QFile::encodeName(shared.file("registry.json.lock"));
             return other.run([&] { return ::symlink(target.constData(), link.constData()) == 0; });
         },
         false, "是其他用户在共享目录中放置的链接"},
        {"the lock held by another process", lockHeld, false, "locked by another process"},
        {"a fresh registry", [](const SharedFolder &, const QString &) { return true; }, true, nullptr},
        {"the lock file an earlier registration left, readable by all",
         [](const SharedFolder &shared, const QString &) {
             return writeFile(shared.file("registry.json.lock"), "")
                 && ::chmod(QFile::encodeName(shared.file("registry.json.lock")).constData(), 0644) == 0;
         },
         true, nullptr},
    };
    for (const LockCase &c : cases) {
        SCOPED_TRACE(c.name);
        SharedFolder shared;
        ASSERT_TRUE(shared.isValid());
        QTemporaryDir elsewhere;
        const QString victim = elsewhere.filePath("notes.txt");
        ASSERT_TRUE(writeFile(victim, "the user's notes\n"));
        ASSERT_TRUE(c.plant(shared, victim));

        const RegistryRun run = registerWith(shared.file("registry.json"), comLibFile("ComTestGauge.ocx"));
        if (heldLock >= 0)
            ::close(std::exchange(heldLock, -1));
        EXPECT_TRUE(run.ended) << "regsvr32 waited on what another user put there";
        EXPECT_EQ(run.exitCode, c.registered ? 0 : 5) << run.err.toStdString();
        if (c.says) {
            EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.says))) << run.err.toStdString();
        }
        EXPECT_EQ(contentOf(victim), "the user's notes\n");
        const QFileInfo lock(shared.file("registry.json.lock"));
        if (c.registered) {
            RegistryContents contents;
            ASSERT_EQ(Registry(shared.file("registry.json")).read(&contents), hr::Ok);
            EXPECT_TRUE(contents.classes.contains(gaugeClass));
            // A registry made anew is the user's alone, whatever the umask, and so is its lock.
            EXPECT_EQ(modeOf(shared.file("registry.json")), 0600u);
            EXPECT_TRUE(lock.isFile() && !lock.isSymLink());
            EXPECT_EQ(modeOf(shared.file("registry.json.lock")), 0600u);
        }
    }
}

// Root registering a library into a registry in a shared folder whose name is a second
// name (hard link) of another file, a system file of root's among them, neither replaces
// that name nor writes through it: regsvr32 fails and names the file, both names keep
// what they held. Root's registry with one name there, and a second name in root's own
// folder, are written as before.
TEST(RegistrySharedFolder, ARegistryWithASecondNameInASharedFolderIsNotReplacedByRoot)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "the case is root's";
    struct Case {
        const char *name;
        bool inShared;
        bool secondName;
        bool registered;
    };
    const Case cases[] = {
        {"a second name in the shared folder", true, true, false},
        {"one name in the shared folder", true, false, true},
        {"a second name in root's own folder", false, true, true},
    };
    const QByteArray counter = counterRegistry();
    ASSERT_FALSE(counter.isEmpty());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SharedFolder shared;
        QTemporaryDir own;
        QTemporaryDir elsewhere;
        ASSERT_TRUE(shared.isValid());
        const QString registry = c.inShared ? shared.file("registry.json") : own.filePath("registry.json");
        const QString system = elsewhere.filePath("system.json");
        ASSERT_TRUE(writeAs(QFile::encodeName(system), counter, 0644));
        if (c.secondName) {
            ASSERT_EQ(::link(QFile::encodeName(system).constData(), QFile::encodeName(registry).constData()), 0);
        } else {
            ASSERT_TRUE(writeAs(QFile::encodeName(registry), counter, 0644));
        }

        const RegistryRun run = registerWith(registry, comLibFile("ComTestGauge.ocx"));
        ASSERT_TRUE(run.ended);
        EXPECT_EQ(run.exitCode, c.registered ? 0 : 5) << run.err.toStdString();
        EXPECT_EQ(contentOf(system), counter);
        RegistryContents contents;
        ASSERT_EQ(Registry(registry).read(&contents), hr::Ok);
        EXPECT_EQ(contents.classes.contains(gaugeClass), c.registered);
        if (!c.registered) {
            EXPECT_TRUE(run.err.contains(QStringLiteral("registry.json"))) << run.err.toStdString();
            struct stat st {};
            ASSERT_EQ(::stat(QFile::encodeName(system).constData(), &st), 0);
            EXPECT_EQ(st.st_nlink, 2u);
        }
    }
}
