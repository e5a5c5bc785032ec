#include "report/RuntimeFolder.h"

#include "platform/base/LinkGuard.h"
#include "tests/support/FileBytes.h"
#include "tests/support/OtherUser.h"
#include "tests/support/SharedFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace lumaro;

namespace {

QByteArray local(const QString &path)
{
    return QFile::encodeName(path);
}

// The folder's names with their modes and contents.
QStringList snapshot(const QString &folder)
{
    QStringList entries;
    for (const QString &name : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        struct stat st {};
        ::lstat(local(folder + u'/' + name).constData(), &st);
        entries << QStringLiteral("%1 %2 %3").arg(name).arg(st.st_mode, 0, 8).arg(QString::fromLatin1(test::contentOf(folder + u'/' + name).toHex()));
    }
    struct stat st {};
    ::lstat(local(folder).constData(), &st);
    entries << QString::number(st.st_mode, 8);
    return entries;
}

// The warnings written while it lives.
QStringList warnings;

void keepWarning(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtWarningMsg)
        warnings << message;
}

}  // namespace

// The stand-in runtime folder is made in the temporary folder, which may be one where
// other users rename names (a shared folder without the sticky bit). When it goes, it is
// removed through folder handles: another user who swaps it for a link to a folder of the
// user's takes nothing of that folder, modes included, and a warning names what was left
// and whose it is; unswapped, it goes, and the variable with it, without a warning.
TEST(StandInRuntimeFolder, GoesThroughHandlesAndASwapForALinkTakesNothing)
{
    if (!test::OtherUser::available())
        GTEST_SKIP() << "playing other users needs root";
    const bool hadRuntime = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray temp = qgetenv("TMPDIR");
    for (const bool swap : {false, true}) {
        SCOPED_TRACE(swap ? "swapped for a link" : "left alone");
        test::SharedFolder plain(0777);
        QTemporaryDir mine;
        ASSERT_TRUE(plain.isValid() && mine.isValid());
        ASSERT_TRUE(test::makeFile(local(mine.filePath("notes.txt")), "notes\n", 0640));
        const QStringList before = snapshot(mine.path());
        qunsetenv("XDG_RUNTIME_DIR");
        qputenv("TMPDIR", local(plain.path()));
        auto folder = std::make_unique<report::StandInRuntimeFolder>();
        const QString made = qEnvironmentVariable("XDG_RUNTIME_DIR");
        ASSERT_TRUE(made.startsWith(plain.path())) << made.toStdString();
        ASSERT_TRUE(test::makeFile(local(made + "/bus"), "ours"));
        bool swapped = false;
        platform::setLinkGuardRaceHook([&](const QString &path) {
            if (!swap || swapped || path != made)
                return;
            const QByteArray name = local(made);
            const QByteArray aside = local(made + ".old");
            const QByteArray target = local(mine.path());
            swapped = test::OtherUser().run([&] {
                return ::rename(name.constData(), aside.constData()) == 0 && ::symlink(target.constData(), name.constData()) == 0;
            });
        });
        warnings.clear();
        const QtMessageHandler previous = qInstallMessageHandler(keepWarning);
        folder.reset();
        qInstallMessageHandler(previous);
        platform::setLinkGuardRaceHook({});
        qputenv("TMPDIR", temp);
        EXPECT_FALSE(qEnvironmentVariableIsSet("XDG_RUNTIME_DIR"));
        EXPECT_EQ(snapshot(mine.path()), before);
        EXPECT_EQ(swapped, swap);
        if (!swap) {
            EXPECT_FALSE(QFileInfo::exists(made));
            EXPECT_TRUE(warnings.isEmpty()) << warnings.join(u'\n').toStdString();
        } else {
            ASSERT_EQ(warnings.size(), 1) << warnings.join(u'\n').toStdString();
            EXPECT_TRUE(warnings[0].contains(made)) << warnings[0].toStdString();
            EXPECT_TRUE(warnings[0].contains(platform::ownerName(test::OtherUser().uid()))) << warnings[0].toStdString();
        }
    }
    if (hadRuntime)
        qputenv("XDG_RUNTIME_DIR", runtime);
}
