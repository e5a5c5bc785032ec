/*
 * Exercises the enlister's folder safety check and its library listing as plain functions, then
 * runs the built Enlister executable from a temporary folder with its own registry and reads the
 * results back. EnlisterFolder copies Enlister and regsvr32 into a folder whose path holds a
 * blank, each fixture test adds libraries or changes permissions, and runEnlister starts the tool
 * with COM_TEST_TRACE pointing at trace.txt in that folder. Outcomes are judged by exit code,
 * standard error, the trace's list of library names and the registry contents, or by the registry
 * file never being created.
 */
#include "enlister/Enlister.h"
#include "platform/com/Registry.h"

#include "ComTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace lumaro::enlister;
using namespace lumaro::test;

namespace {

void setMode(const QString &path, mode_t mode)
{
    // chmod is called directly so the exact bits, including the sticky bit 01000, reach the
    // folder; a failure stops the calling test.
    ASSERT_EQ(chmod(QFile::encodeName(path).constData(), mode), 0);
}

void touch(const QString &path, const QByteArray &bytes = "text\n")
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

void copyExecutable(const QString &from, const QString &to)
{
    ASSERT_TRUE(QFile::copy(from, to)) << to.toStdString();
    // Owner read, write and execute only, so the copy is runnable.
    QFile(to).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// A folder laid out as shipped: Enlister and regsvr32 beside the libraries.
class EnlisterFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        copyExecutable(binFile("Enlister"), file("Enlister"));
        copyExecutable(binFile("regsvr32"), file("regsvr32"));
    }

    QString file(const QString &name) const { return dir.filePath(name); }

    ToolRun runEnlister()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("COM_TEST_TRACE", file("trace.txt"));
        // Both display variables are dropped so the child process sees no graphical display.
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        // No arguments are passed, so the libraries the tool finds are those in the folder holding
        // this copy of Enlister.
        return runTool(file("Enlister"), {}, env);
    }

    QString trace() const
    {
        QFile f(file("trace.txt"));
        // A missing trace file reads as an empty string, which the tests take to mean nothing was
        // registered.
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    // Gives each fixture test its own registry file, whose path registry.file() returns so tests
    // can check it was never written.
    TempRegistry registry;
    // A blank in the path: the argument vector carries it whole.
    QTemporaryDir dir{QDir::tempPath() + "/enlister test XXXXXX"};
};

}  // namespace

TEST(EnlisterFolderCheck, OnlyTheOwnerMayWrite)
{
    QTemporaryDir dir;
    // A fresh QTemporaryDir is owner-only, so the empty string that marks a safe folder is
    // expected.
    EXPECT_EQ(unsafeFolderReason(dir.path()), "");
    setMode(dir.path(), 0755);
    EXPECT_EQ(unsafeFolderReason(dir.path()), "");
    // Each mode has a group or other write bit: 0770 group, 0702 other, 0777 and 01777 both, so
    // the sticky bit does not excuse the folder itself; 0755 above has neither.
    for (mode_t mode : {0777, 01777, 0770, 0702}) {
        setMode(dir.path(), mode);
        EXPECT_TRUE(unsafeFolderReason(dir.path()).contains("other users can write")) << std::oct << mode;
    }
    EXPECT_TRUE(unsafeFolderReason(dir.filePath("missing")).contains("does not exist"));
    // The folder is made owner-only again before the temporary folder is removed.
    setMode(dir.path(), 0700);
}

TEST(EnlisterFolderCheck, FoldersAboveCountUnlessSticky)
{
    QTemporaryDir dir;
    const QString inner = dir.filePath("inner");
    ASSERT_TRUE(QDir().mkdir(inner));
    setMode(inner, 0700);
    setMode(dir.path(), 0777);
    // With the parent open to everyone the inner folder is unsafe too, and the message names the
    // parent's path.
    EXPECT_TRUE(unsafeFolderReason(inner).contains(dir.path()));
    setMode(dir.path(), 01777);  // others cannot rename what they do not own
    EXPECT_EQ(unsafeFolderReason(inner), "");
    setMode(dir.path(), 0700);
}

TEST(EnlisterFolderCheck, FolderOfAnotherUser)
{
    // Handing a folder to another owner needs root, so other runs skip.
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to give a folder away";
    QTemporaryDir dir;
    const QString inner = dir.filePath("inner");
    ASSERT_TRUE(QDir().mkdir(inner));
    // Root creates the parent here, so only the inner folder's new owner can trip the check.
    ASSERT_EQ(chown(QFile::encodeName(inner).constData(), 65534, 65534), 0);
    EXPECT_TRUE(unsafeFolderReason(inner).contains("another user"));
}

TEST(EnlisterListing, ControlsFirstThenClassLibrariesFilesOnly)
{
    QTemporaryDir dir;
    // Hidden names, a bare ".dll", a wrong extension, a trailing ".bak" and two folders with
    // library extensions probe what the listing accepts.
    for (const char *name : {"b.dll", "a.ocx", "Z.OCX", ".dll", ".hidden.ocx", "notes.txt", "a.dll.bak"})
        touch(dir.filePath(name));
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.dll"));
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.ocx"));
    QStringList expected;
    // Controls (.ocx) come before class libraries (.dll), the extension is matched regardless of
    // case, and each group is ordered ignoring case: ".hidden.ocx", "a.ocx", "Z.OCX", where byte
    // order would put "Z" first. Only regular files count.
    for (const char *name : {".hidden.ocx", "a.ocx", "Z.OCX", ".dll", "b.dll"})
        expected << dir.filePath(name);
    EXPECT_EQ(librariesToRegister(dir.path()), expected);
    QTemporaryDir empty;
    EXPECT_EQ(librariesToRegister(empty.path()), QStringList());
}

TEST_F(EnlisterFolder, RegistersExactlyTheLibrariesOcxFirst)
{
    ASSERT_TRUE(QFile::copy(comLibFile("ComTestCounter.dll"), file("ComTestCounter.dll")));
    ASSERT_TRUE(QFile::copy(comLibFile("ComTestGauge.ocx"), file("ComTestGauge.ocx")));
    touch(file(".dll"));
    ASSERT_TRUE(QDir(dir.path()).mkdir("plugins.dll"));

    const ToolRun run = runEnlister();
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, "");
    // Only the two real libraries appear, the control first; the bare ".dll" file and the
    // plugins.dll folder do not.
    EXPECT_EQ(trace(), "ComTestGauge.ocx\nComTestCounter.dll\n");

    lumaro::com::RegistryContents c;
    ASSERT_EQ(lumaro::com::Registry().read(&c), lumaro::com::hr::Ok);
    // Each library brings one class and one type library, and each class's server is the library's
    // full path in the test folder.
    EXPECT_EQ(c.classes.size(), 2);
    EXPECT_EQ(c.typeLibs.size(), 2);
    QStringList servers;
    for (const auto &entry : c.classes)
        servers << entry.server;
    servers.sort();
    EXPECT_EQ(servers, QStringList({file("ComTestCounter.dll"), file("ComTestGauge.ocx")}));
    EXPECT_EQ(c.progIds.keys(), QStringList({"ComTestCounter.Counter", "ComTestGauge.Gauge"}));
}

TEST_F(EnlisterFolder, NothingToRegister)
{
    const ToolRun run = runEnlister();
    EXPECT_EQ(run.exitCode, 0);
    // With no libraries the registry file is never created.
    EXPECT_FALSE(QFile::exists(registry.file()));
}

TEST_F(EnlisterFolder, RefusesAFolderOthersCanWrite)
{
    ASSERT_TRUE(QFile::copy(comLibFile("ComTestCounter.dll"), file("ComTestCounter.dll")));
    // 0775 shows that group write alone is refused, as are world-writable modes with or without
    // the sticky bit.
    for (mode_t mode : {0777, 01777, 0775}) {
        setMode(dir.path(), mode);
        const ToolRun run = runEnlister();
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_FALSE(run.crashed);
        // The message names the problem and suggests chmod go-w.
        EXPECT_TRUE(run.err.contains("other users can write to the folder")) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains("chmod go-w"));
        EXPECT_FALSE(QFile::exists(registry.file()));
        // An empty trace shows the refusal came before any library was registered.
        EXPECT_EQ(trace(), "");
    }
    setMode(dir.path(), 0700);
}

TEST_F(EnlisterFolder, SaysSoWhenRegsvr32IsMissing)
{
    // Without regsvr32 beside Enlister the tool exits 1 with a message and writes no registry.
    ASSERT_TRUE(QFile::remove(file("regsvr32")));
    ASSERT_TRUE(QFile::copy(comLibFile("ComTestCounter.dll"), file("ComTestCounter.dll")));
    const ToolRun run = runEnlister();
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("regsvr32 is missing"));
    EXPECT_FALSE(QFile::exists(registry.file()));
}
