/*
 * Tests the registry file that maps COM classes, program identifiers, type libraries and
 * interfaces: where it is found, how read loads it, and how update applies a change. Each test
 * first creates a TempRegistry, and Registry() then uses that temporary file. A change is a
 * callback that edits a RegistryContents and returns true to have it written, and read loads the
 * result back for checking.
 */
#include "platform/com/Registry.h"
#include "platform/com/TypeLibrary.h"

#include "ComTestSupport.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <gtest/gtest.h>

using namespace lumaro::com;
using lumaro::test::TempRegistry;

namespace {

// Builds a one-class library around the given identities; the interface IID is fresh on each call,
// so two calls never share an interface.
TypeLibrary library(const QString &name, const QString &progId, QUuid clsid, QUuid libid)
{
    TypeLibrary lib;
    lib.name = name;
    lib.libid = libid;
    lib.version = "1.0";
    ClassInfo c;
    c.name = "C";
    c.clsid = clsid;
    c.progId = progId;
    c.interface.name = "_C";
    c.interface.iid = QUuid::createUuid();
    lib.classes << c;
    return lib;
}

// The ASSERT returns only from this helper, so a failed open leaves the calling test running
// without the file.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

}  // namespace

// The override wins outright; otherwise only an absolute XDG_DATA_HOME counts, and a relative one
// falls back to the home path as if it were unset. Values that were set before the test are put
// back at the end.
TEST(Registry, LocationFollowsTheOverrideAndXdg)
{
    const QByteArray savedOverride = qgetenv("LUMARO_COM_REGISTRY");
    const QByteArray savedXdg = qgetenv("XDG_DATA_HOME");
    qputenv("LUMARO_COM_REGISTRY", "/tmp/x/reg.json");
    EXPECT_EQ(Registry::defaultLocation(), "/tmp/x/reg.json");
    qunsetenv("LUMARO_COM_REGISTRY");
    qputenv("XDG_DATA_HOME", "/data/home");
    EXPECT_EQ(Registry::defaultLocation(), "/data/home/lumaro/com-registry.json");
    qputenv("XDG_DATA_HOME", "relative/is/ignored");
    EXPECT_EQ(Registry::defaultLocation(), QDir::homePath() + "/.local/share/lumaro/com-registry.json");
    qunsetenv("XDG_DATA_HOME");
    EXPECT_EQ(Registry::defaultLocation(), QDir::homePath() + "/.local/share/lumaro/com-registry.json");
    if (!savedXdg.isNull())
        qputenv("XDG_DATA_HOME", savedXdg);
    if (!savedOverride.isNull())
        qputenv("LUMARO_COM_REGISTRY", savedOverride);
}

TEST(Registry, MissingFileReadsEmpty)
{
    TempRegistry temp;
    RegistryContents c;
    EXPECT_EQ(Registry().read(&c), hr::Ok);
    EXPECT_TRUE(c.classes.isEmpty());
    EXPECT_EQ(Registry().file(), temp.file());
}

TEST(Registry, AddsAndRemovesALibrary)
{
    TempRegistry temp;
    const QUuid clsid = QUuid::createUuid();
    const QUuid libid = QUuid::createUuid();
    const TypeLibrary lib = library("Lib", "Lib.C", clsid, libid);
    ASSERT_EQ(Registry().update([&](RegistryContents &c) {
        c.addLibrary(lib, "/opt/x/Lib.dll");
        return true;
    }), hr::Ok);

    RegistryContents c;
    ASSERT_EQ(Registry().read(&c), hr::Ok);
    EXPECT_EQ(c.classOfProgId(u"lib.c"), clsid);  // letter case does not matter
    EXPECT_EQ(c.classes.value(clsid).server, "/opt/x/Lib.dll");
    EXPECT_EQ(c.classes.value(clsid).typeLib, libid);
    EXPECT_EQ(c.typeLibs.value(libid).name, "Lib");
    EXPECT_EQ(c.interfaces.value(lib.classes.first().interface.iid).name, "_C");

    ASSERT_EQ(Registry().update([&](RegistryContents &c) {
        c.removeLibrary(lib);
        return true;
    }), hr::Ok);
    ASSERT_EQ(Registry().read(&c), hr::Ok);
    // Removing the library must take out every entry it added, leaving contents equal to a
    // default-constructed one.
    EXPECT_EQ(c, RegistryContents());
}

// ProgIds match without regard to case, so the second add takes over the first one's name;
// removing the first must keep that entry, which now points at the second class.
TEST(Registry, ProgIdTakenOverByAnotherClassSurvivesTheFirstOnesRemoval)
{
    TempRegistry temp;
    const TypeLibrary first = library("A", "Shared.Name", QUuid::createUuid(), QUuid::createUuid());
    const TypeLibrary second = library("B", "shared.name", QUuid::createUuid(), QUuid::createUuid());
    ASSERT_EQ(Registry().update([&](RegistryContents &c) {
        c.addLibrary(first, "/a.dll");
        c.addLibrary(second, "/b.dll");
        c.removeLibrary(first);
        return true;
    }), hr::Ok);
    RegistryContents c;
    ASSERT_EQ(Registry().read(&c), hr::Ok);
    EXPECT_EQ(c.progIds.size(), 1);
    EXPECT_EQ(c.classOfProgId(u"SHARED.NAME"), second.classes.first().clsid);
}

// A file that is not JSON, or JSON of another format, fails read with ReadRegistry; update fails
// the same way, and the damaged bytes stay as they were.
TEST(Registry, DamagedFileIsNeitherReadNorOverwritten)
{
    TempRegistry temp;
    writeFile(temp.file(), "{ this is not a registry");
    RegistryContents c;
    EXPECT_EQ(Registry().read(&c), hr::ReadRegistry);
    EXPECT_EQ(Registry().update([](RegistryContents &) { return true; }), hr::ReadRegistry);
    EXPECT_EQ(temp.contents(), QByteArray("{ this is not a registry"));
    writeFile(temp.file(), R"({"format": "something else", "version": 1})");
    EXPECT_EQ(Registry().read(&c), hr::ReadRegistry);
}

// When the callback returns false, update answers Fail and the file keeps its earlier bytes, even
// though progIds was cleared in memory.
TEST(Registry, RefusedChangeLeavesTheFileAlone)
{
    TempRegistry temp;
    ASSERT_EQ(Registry().update([](RegistryContents &c) {
        c.progIds.insert("X.Y", QUuid::createUuid());
        return true;
    }), hr::Ok);
    const QByteArray before = temp.contents();
    EXPECT_EQ(Registry().update([](RegistryContents &c) {
        c.progIds.clear();
        return false;
    }), hr::Fail);
    EXPECT_EQ(temp.contents(), before);
}

// The lock is the registry path plus .lock; while another holder has it, an update given a wait of
// 200 fails with WriteRegistry and never creates the registry file.
TEST(Registry, HeldLockMakesTheWriterGiveUp)
{
    TempRegistry temp;
    QLockFile held(temp.file() + ".lock");
    ASSERT_TRUE(held.tryLock(0));
    EXPECT_EQ(Registry().update([](RegistryContents &) { return true; }, 200), hr::WriteRegistry);
    EXPECT_FALSE(QFile::exists(temp.file()));
}
