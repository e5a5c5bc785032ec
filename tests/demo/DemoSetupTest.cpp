/*
 * Runs the lumaro-demo-setup program as a child process once per case, each run in its own
 * temporary working folder. It then checks the exit status and code, both output streams and the
 * folders left behind. The program is looked up under LUMARO_BIN_DIR, or, when that is empty or
 * unset, in a bin folder beside the test executable's own directory. Each folder the program makes
 * must contain a dosdevices entry and MSCON.DLL.
 */
#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString demoSetupProgram()
{
    QString binDir = qEnvironmentVariable("LUMARO_BIN_DIR");
    if (binDir.isEmpty())
        binDir = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin");
    return binDir + QStringLiteral("/lumaro-demo-setup");
}

QStringList entries(const QString &folder)
{
    // Hidden entries count too, and sorting by name keeps the result from depending on the order
    // the file system returns.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// A request for the usage prints it and makes nothing; an option the tool does not know
// is an error that makes nothing; a folder, also one whose name holds or begins with "-"
// when written as a path, is prepared as before.
TEST(DemoSetupTest, HelpAndUnknownOptionsMakeNothingAndAFolderIsPrepared)
{
    struct Case {
        const char *name;
        QStringList args;
        int exitCode;
        const char *out;    // what standard output holds, "" for nothing
        const char *err;    // what standard error holds, "" for nothing
        QStringList made;   // the working folder afterwards
    };
    // Texts are matched by containment, so the usage line may be part of longer output.
    const char *usage = "usage: lumaro-demo-setup FOLDER";
    const char *prepared = "prepared: two buses, five stations";
    // Every rejected call exits with 2: help together with a folder is refused rather than
    // answered, "--help=yes" names itself instead of printing usage, and "./-demo" makes a folder
    // named "-demo".
    const Case cases[] = {
        {"--help asks for the usage", {"--help"}, 0, usage, "", {}},
        {"-h asks for the usage", {"-h"}, 0, usage, "", {}},
        {"an unknown long option", {"--folder"}, 2, "", usage, {}},
        {"an unknown short option", {"-x"}, 2, "", usage, {}},
        {"a lone dash", {"-"}, 2, "", usage, {}},
        {"help with a value", {"--help=yes"}, 2, "", "unknown option: --help=yes", {}},
        {"no argument", {}, 2, "", usage, {}},
        {"help and a folder", {"--help", "demo"}, 2, "", usage, {}},
        {"a plain folder", {"demo"}, 0, prepared, "", {"demo"}},
        {"a folder with a dash inside", {"my-demo"}, 0, prepared, "", {"my-demo"}},
        {"a folder beginning with a dash, written as a path", {"./-demo"}, 0, prepared, "", {"-demo"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder per case keeps one run's leftovers out of the next case's listing.
        QTemporaryDir work;
        ASSERT_TRUE(work.isValid());
        QProcess tool;
        tool.setWorkingDirectory(work.path());
        tool.start(demoSetupProgram(), c.args);
        // Waits up to 60 seconds; if the program cannot start or does not finish, errorString
        // tells why.
        ASSERT_TRUE(tool.waitForFinished(60000)) << tool.errorString().toStdString();
        const QString out = QString::fromLocal8Bit(tool.readAllStandardOutput());
        const QString err = QString::fromLocal8Bit(tool.readAllStandardError());
        EXPECT_EQ(tool.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(tool.exitCode(), c.exitCode);
        // An empty expected text means the stream must be wholly empty, not merely lack the
        // message.
        if (*c.out)
            EXPECT_TRUE(out.contains(QString::fromUtf8(c.out))) << out.toStdString();
        else
            EXPECT_TRUE(out.isEmpty()) << out.toStdString();
        if (*c.err)
            EXPECT_TRUE(err.contains(QString::fromUtf8(c.err))) << err.toStdString();
        else
            EXPECT_TRUE(err.isEmpty()) << err.toStdString();
        EXPECT_EQ(entries(work.path()), c.made);
        for (const QString &folder : c.made) {
            const QStringList inside = entries(work.filePath(folder));
            EXPECT_TRUE(inside.contains(QStringLiteral("dosdevices"))) << inside.join(u' ').toStdString();
            EXPECT_TRUE(inside.contains(QStringLiteral("MSCON.DLL"))) << inside.join(u' ').toStdString();
        }
    }
}

}  // namespace
