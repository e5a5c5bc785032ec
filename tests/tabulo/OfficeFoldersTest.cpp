#include "OfficeRig.h"

#include "controls/reports/tabulo/office/OfficeEnvironment.h"
#include "controls/reports/tabulo/office/OfficeError.h"
#include "controls/reports/tabulo/office/OfficeProcess.h"
#include "platform/base/LinkGuard.h"
#include "tests/support/EnvironmentAt.h"
#include "tests/support/FileBytes.h"
#include "tests/support/OtherUser.h"
#include "tests/support/SharedFolder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using namespace lumaro;
using namespace lumaro::test;

namespace {

// Every name below the folder with its content (links by their target), to see that a
// run changed nothing there.
QStringList snapshot(const QString &folder)
{
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        const QString name = QDir(folder).relativeFilePath(info.filePath());
        if (info.isSymLink())
            entries << name + QStringLiteral(" -> ") + info.symLinkTarget();
        else if (info.isFile())
            entries << name + QStringLiteral(": ") + QString::fromLatin1(contentOf(info.filePath()).toHex());
        else
            entries << name + u'/';
    }
    entries.sort();
    return entries;
}

// The environment a process started with, by name.
QProcessEnvironment environmentOf(qint64 pid)
{
    QProcessEnvironment environment;
    QFile f(QStringLiteral("/proc/%1/environ").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return environment;
    for (const QByteArray &entry : f.readAll().split('\0')) {
        const qsizetype equals = entry.indexOf('=');
        if (equals > 0)
            environment.insert(QString::fromLocal8Bit(entry.left(equals)), QString::fromLocal8Bit(entry.mid(equals + 1)));
    }
    return environment;
}

const QString dconfModule = QStringLiteral("/usr/lib/x86_64-linux-gnu/gio/modules/libdconfsettings.so");

}  // namespace

// The user's cache folder lies in a shared folder, where another user planted a link
// `dconf` to a folder of the user's. Without a runtime folder the office's settings
// library would take the cache folder for its own file and write through that link into
// the user's folder. The office runs with its cache, configuration, runtime and temporary
// folders inside its private profile, whether the user names a runtime folder or not: the
// user's folder, the shared cache folder and the user's own runtime folder stay as they
// were, and the office still comes up and answers.
TEST(OfficeFolders, TheOfficeWritesItsOwnFilesInsideItsProfileOnly)
{
    if (!OtherUser::available())
        GTEST_SKIP() << "planting another user's link needs root";
    struct Case {
        const char *name;
        bool runtimeNamed;
    };
    const Case cases[] = {
        {"no runtime folder named, as under cron", false},
        {"the user's own runtime folder named", true},
    };
    OfficeRig rig;
    ASSERT_TRUE(rig.displayReady()) << "no Xvfb display";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SharedFolder cache;
        ASSERT_TRUE(cache.isValid());
        QTemporaryDir victim;
        ASSERT_TRUE(QDir().mkpath(victim.filePath("dc")));
        ASSERT_TRUE(writeFile(victim.filePath("dc/user"), "the user's settings"));
        ASSERT_TRUE(cache.plantLink(QStringLiteral("dconf"), victim.filePath("dc"), OtherUser().uid()));
        QTemporaryDir runtime;
        ASSERT_EQ(::chmod(QFile::encodeName(runtime.path()).constData(), 0700), 0);
        const QStringList victimBefore = snapshot(victim.path());
        const QStringList cacheBefore = snapshot(cache.path());
        const EnvironmentAt cacheHome("XDG_CACHE_HOME", cache.path());
        const EnvironmentAt runtimeDir("XDG_RUNTIME_DIR",
                                       c.runtimeNamed ? std::optional<QString>(runtime.path()) : std::nullopt);

        std::unique_ptr<office::OfficeProcess> started;
        try {
            started = office::OfficeProcess::start();
        } catch (const office::OfficeError &e) {
            FAIL() << "the office did not start: " << e.description().toStdString();
        }
        rig.watch(started->pid());
        EXPECT_FALSE(started->version().isEmpty());
        const QString profile = started->profileFolder();
        const QProcessEnvironment environment = environmentOf(started->pid());
        for (const char *name : {"XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "TMPDIR"})
            EXPECT_TRUE(environment.value(QString::fromLatin1(name)).startsWith(profile + u'/')
                        || environment.value(QString::fromLatin1(name)) == profile)
                << name << "=" << environment.value(QString::fromLatin1(name)).toStdString();
        // The settings library's own file is where the office's runtime folder is, once
        // the office has read its settings (it has, as it answered).
        if (QFileInfo::exists(dconfModule)) {
            const QString own = QDir(environment.value(QStringLiteral("XDG_RUNTIME_DIR"))).filePath("dconf/user");
            EXPECT_TRUE(QFileInfo(own).isFile()) << own.toStdString();
        }
        started->quit();
        EXPECT_EQ(snapshot(victim.path()), victimBefore);
        EXPECT_EQ(snapshot(cache.path()), cacheBefore);
        EXPECT_TRUE(snapshot(runtime.path()).isEmpty()) << snapshot(runtime.path()).join(u' ').toStdString();
    }
}

// What the office reaches through the caller's runtime folder by a relative name keeps
// working with a runtime folder of its own: the Wayland display and the session bus are
// named by their full paths; an address or display given in full stays as it is.
TEST(OfficeFolders, WhatTheCallersRuntimeFolderHeldIsNamedInFull)
{
    QTemporaryDir runtime;
    ASSERT_TRUE(writeFile(runtime.filePath("bus"), ""));
    const QString profile = QStringLiteral("/tmp/lumaro-office-abcdef");
    struct Case {
        const char *name;
        QStringList given;  // NAME=value
        QString wayland;    // expected WAYLAND_DISPLAY, empty: unset
        QString bus;        // expected DBUS_SESSION_BUS_ADDRESS, empty: unset
    };
    const QString dir = runtime.path();
    const Case cases[] = {
        {"a display and a bus by relative name", {"XDG_RUNTIME_DIR=" + dir, "WAYLAND_DISPLAY=wayland-0"},
         dir + "/wayland-0", "unix:path=" + dir + "/bus"},
        {"both given in full", {"XDG_RUNTIME_DIR=" + dir, "WAYLAND_DISPLAY=/run/w", "DBUS_SESSION_BUS_ADDRESS=unix:path=/b"},
         "/run/w", "unix:path=/b"},
        {"no runtime folder", {"WAYLAND_DISPLAY=wayland-0"}, "wayland-0", {}},
        {"no bus in the runtime folder", {"XDG_RUNTIME_DIR=" + dir + "/none"}, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QProcessEnvironment caller;
        for (const QString &entry : c.given)
            caller.insert(entry.section(u'=', 0, 0), entry.section(u'=', 1));
        const QProcessEnvironment office = office::officeEnvironment(caller, profile);
        EXPECT_EQ(office.value("WAYLAND_DISPLAY"), c.wayland);
        EXPECT_EQ(office.value("DBUS_SESSION_BUS_ADDRESS"), c.bus);
        EXPECT_EQ(office.value("XDG_RUNTIME_DIR"), profile + "/runtime");
        EXPECT_EQ(office.value("TMPDIR"), profile);
    }
}

// What an ended office left in a temporary folder where other users rename names (one
// without the sticky bit) is removed through folder handles: another user who swaps the
// profile for a link to a folder of the user's as its removal starts takes nothing of
// that folder. Left alone, the profile goes with all that is in it.
TEST(OfficeFolders, AnEndedOfficesProfileSwappedForALinkTakesNothingWithIt)
{
    if (!OtherUser::available())
        GTEST_SKIP() << "playing another user needs root";
    for (const bool swap : {false, true}) {
        SCOPED_TRACE(swap ? "swapped for a link" : "left alone");
        SharedFolder plain(0777);
        QTemporaryDir mine;
        ASSERT_TRUE(plain.isValid() && mine.isValid());
        ASSERT_TRUE(makeFile(QFile::encodeName(mine.filePath("notes.txt")), "notes\n", 0640));
        ASSERT_TRUE(QDir().mkpath(mine.filePath("deep")));
        const QStringList before = snapshot(mine.path());
        const QString profile = plain.file("lumaro-office-ended");
        ASSERT_TRUE(QDir().mkpath(profile + "/cache/deep"));
        ASSERT_TRUE(makeFile(QFile::encodeName(profile + "/lumaro-office.pipes"), ""));
        ASSERT_TRUE(makeFile(QFile::encodeName(profile + "/cache/deep/file"), "x"));
        bool swapped = false;
        platform::setLinkGuardRaceHook([&](const QString &path) {
            if (!swap || swapped || path != profile)
                return;
            const QByteArray name = QFile::encodeName(profile);
            const QByteArray aside = QFile::encodeName(profile + ".old");
            const QByteArray target = QFile::encodeName(mine.path());
            swapped = OtherUser().run([&] {
                return ::rename(name.constData(), aside.constData()) == 0 && ::symlink(target.constData(), name.constData()) == 0;
            });
        });
        EXPECT_EQ(office::removeEndedOffices(plain.path()), 1);
        platform::setLinkGuardRaceHook({});
        EXPECT_EQ(swapped, swap);
        EXPECT_EQ(snapshot(mine.path()), before);
        struct stat st {};
        EXPECT_EQ(::stat(QFile::encodeName(mine.path()).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0700u);
        if (!swap) {
            EXPECT_FALSE(QFileInfo::exists(profile));
        }
    }
}
