#include "app/history/LoggerCsvWriter.h"
#include "platform/base/AnsiText.h"
#include "tests/logger/NumberedRecord.h"
#include "tests/support/FileBytes.h"
#include "tests/support/OtherUser.h"
#include "tests/support/UnsharedFolder.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace lumaro;
using namespace lumaro::history;

// Two operators of one team log a station in turn to the same file of a team folder
// (mode 2775, the team's group). The logger makes its data files 0666 less the user's
// umask, as ordinary programs do: under umask 002 the one who logs next appends to the
// file the first one started, and both operators' records are in it. A user whose umask
// is 022 keeps his file to himself: the colleague's record waits in his queue.
TEST(LoggerTeamFolder, TwoOperatorsLogToTheStationsFileInTurn)
{
    if (!test::OtherUser::available())
        GTEST_SKIP() << "playing other users needs root";
    const gid_t team = test::OtherUser(2).uid();  // a group no account has
    const test::OtherUser first = test::OtherUser(0).inGroup(team);
    const test::OtherUser next = test::OtherUser(1).inGroup(team);
    // The team folder lies where every folder above keeps others out, as /srv does: below
    // a shared folder the colleague's station folder would be another user's.
    const test::UnsharedFolder base(first);
    if (!base.isValid())
        GTEST_SKIP() << test::kUnsharedFolderMissing;
    struct Case {
        const char *name;
        mode_t umask;
        mode_t fileMode;
        bool nextWritten;
    };
    const Case cases[] = {
        {"umask 002, as a team sets it", 002, 0664, true},
        {"umask 022: the first operator keeps his file to himself", 022, 0644, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = base.path() + u'/' + QString::number(c.umask, 8);
        const QByteArray local = QFile::encodeName(folder);
        ASSERT_EQ(::mkdir(local.constData(), 0700), 0);
        ASSERT_EQ(::chown(local.constData(), 0, team), 0);
        ASSERT_EQ(::chmod(local.constData(), 02775), 0);
        // One operator's turn: his logger writes the station's record and ends.
        const auto turn = [&](const test::OtherUser &user, int serial) {
            return user.run([&] {
                ::umask(c.umask);
                LoggerCsvWriter writer([](const QString &) {});
                int counter = 0;
                writer.enqueue(test::numberedRecord(QStringLiteral("StationA"), serial));
                writer.run(folder, {QStringLiteral("StationA")}, 30, 32000, counter);
                return writer.queued() == 0;
            });
        };

        EXPECT_TRUE(turn(first, 1));
        EXPECT_EQ(turn(next, 2), c.nextWritten);
        EXPECT_TRUE(turn(first, 3));

        const QString file = folder + QStringLiteral("/StationA/1.csv");
        QStringList serials;
        for (const QString &line : platform::decodeAnsi(test::contentOf(file)).split(QStringLiteral("\r\n")))
            if (line != HeaderLine() && line.count(u',') == 18)
                serials << line.section(u',', 10, 10);
        EXPECT_EQ(serials, c.nextWritten ? QStringList({"1", "2", "3"}) : QStringList({"1", "3"}));
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.fileMode);
        EXPECT_EQ(st.st_uid, first.uid());
        EXPECT_EQ(st.st_gid, team);
    }
}
