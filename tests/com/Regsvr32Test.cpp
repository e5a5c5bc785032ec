/*
 * Runs the regsvr32 tool on the test COM libraries and checks its exit code, its printed text and
 * the registry it leaves behind. The exit codes seen are 0 for success, 1 for bad arguments, 3
 * when the file will not load, 4 when the entry point is absent and 5 when registration itself
 * fails. Silent mode drops the messages but keeps the exit code.
 */
#include "platform/com/Registry.h"

#include "ComTestSupport.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace lumaro::com;
using namespace lumaro::test;

namespace {

// Class ids that the gauge and counter libraries register, used to find their entries in the
// registry.
const QUuid gaugeClass = guidFromText(u"{0B7C4A10-3E1B-4C57-9C0B-1A2B3C4D5E02}");
const QUuid counterClass = guidFromText(u"{0B7C4A10-3E1B-4C57-9C0B-1A2B3C4D5E12}");

// Reads the current registry; a failed read is reported but still returns whatever was filled in.
RegistryContents registry()
{
    RegistryContents c;
    EXPECT_EQ(Registry().read(&c), hr::Ok);
    return c;
}

}  // namespace

// A control library is recorded with its server path, the control flag and its one type library,
// and unregistering it empties the registry again.
TEST(Regsvr32, RegistersAndUnregisters)
{
    TempRegistry temp;
    const QString gauge = comLibFile("ComTestGauge.ocx");
    ToolRun run = regsvr32({gauge});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out.trimmed(), QString("DllRegisterServer in %1 succeeded.").arg(gauge));
    RegistryContents c = registry();
    EXPECT_EQ(c.classOfProgId(u"ComTestGauge.Gauge"), gaugeClass);
    EXPECT_EQ(c.classes.value(gaugeClass).server, gauge);
    EXPECT_TRUE(c.classes.value(gaugeClass).control);
    EXPECT_EQ(c.typeLibs.size(), 1);

    run = regsvr32({"/u", gauge});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out.trimmed(), QString("DllUnregisterServer in %1 succeeded.").arg(gauge));
    EXPECT_EQ(registry(), RegistryContents());
}

// Switches are accepted in upper or lower case and with a slash or a dash; silent runs print
// nothing.
TEST(Regsvr32, SilentSwitchAndSwitchSpellings)
{
    TempRegistry temp;
    ToolRun run = regsvr32({"/S", comLibFile("ComTestCounter.dll")});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(registry().classes.contains(counterClass));
    run = regsvr32({"-u", "-s", comLibFile("ComTestCounter.dll")});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(registry().classes.contains(counterClass));
}

// Started from the libraries' own directory with a bare file name, the tool must store the
// absolute path that comLibFile gives.
TEST(Regsvr32, RelativePathIsRegisteredAsAbsolute)
{
    TempRegistry temp;
    QProcess p;
    p.setWorkingDirectory(QFileInfo(comLibFile("ComTestCounter.dll")).path());
    p.start(binFile("regsvr32"), {"/s", "ComTestCounter.dll"});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_EQ(registry().classes.value(counterClass).server, comLibFile("ComTestCounter.dll"));
}

TEST(Regsvr32, FailuresLeaveTheRegistryUnchanged)
{
    TempRegistry temp;
    ASSERT_EQ(regsvr32({"/s", comLibFile("ComTestCounter.dll")}).exitCode, 0);
    const QByteArray before = temp.contents();
    ASSERT_FALSE(before.isEmpty());

    QTemporaryDir dir;
    const QString text = dir.filePath("notes.dll");
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a library\n");
    f.close();

    struct Case {
        QString file;
        int status;
        QString message;
    };
    // A directory or a text file fails to load just as a missing file does; each case must name
    // the file in its error text and leave the registry bytes unchanged.
    const QList<Case> cases{
        {dir.filePath("missing.dll"), 3, "failed to load"},
        {text, 3, "failed to load"},
        {dir.path(), 3, "failed to load"},
        {comLibFile("ComTestNoExports.dll"), 4, "entry-point DllRegisterServer was not found"},
        {comLibFile("ComTestBadBinding.dll"), 5, "failed with error code 0x80040201"},
    };
    for (const Case &c : cases) {
        const ToolRun run = regsvr32({c.file});
        EXPECT_EQ(run.exitCode, c.status) << c.file.toStdString();
        EXPECT_FALSE(run.crashed);
        EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(c.file));
        EXPECT_EQ(temp.contents(), before) << c.file.toStdString();
        const ToolRun silent = regsvr32({"/s", c.file});
        EXPECT_EQ(silent.exitCode, c.status);
        EXPECT_EQ(silent.out, "");
        EXPECT_FALSE(silent.err.contains(c.message));
    }
    // Unregistering a library without exports fails with the same status as registering it.
    EXPECT_EQ(regsvr32({"/u", comLibFile("ComTestNoExports.dll")}).exitCode, 4);
    EXPECT_EQ(temp.contents(), before);
}

// Nothing was registered, so the run succeeds without creating the file.
TEST(Regsvr32, UnregisteringWhatIsNotRegisteredWritesNothing)
{
    TempRegistry temp;
    EXPECT_EQ(regsvr32({"/u", "/s", comLibFile("ComTestCounter.dll")}).exitCode, 0);
    EXPECT_FALSE(QFile::exists(temp.file()));
}

TEST(Regsvr32, BadArguments)
{
    TempRegistry temp;
    ToolRun run = regsvr32({});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("you must provide a binary name"));
    run = regsvr32({"/x", comLibFile("ComTestCounter.dll")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("Unrecognized flag: /x"));
    EXPECT_FALSE(QFile::exists(temp.file()));
}

// Even values of i run the counter and odd values the gauge, three each; repeated registrations of
// one library collapse, so exactly two type libraries remain.
TEST(Regsvr32, ParallelRegistrationsAllLand)
{
    TempRegistry temp;
    // Several writers at once: the lock serialises them, none is lost, the file is whole.
    QList<QProcess *> runs;
    for (int i = 0; i < 6; ++i) {
        auto *p = new QProcess;
        p->start(binFile("regsvr32"), {"/s", comLibFile(i % 2 ? "ComTestGauge.ocx" : "ComTestCounter.dll")});
        runs << p;
    }
    for (QProcess *p : runs) {
        EXPECT_TRUE(p->waitForFinished(60000));
        EXPECT_EQ(p->exitCode(), 0);
        delete p;
    }
    const RegistryContents c = registry();
    EXPECT_TRUE(c.classes.contains(gaugeClass));
    EXPECT_TRUE(c.classes.contains(counterClass));
    EXPECT_EQ(c.typeLibs.size(), 2);
}
