#include "app/core/StationDatabase.h"
#include "app/core/Startup.h"
#include "app/core/StationTable.h"
#include "tests/support/FileBytes.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/OtherUser.h"
#include "tests/support/SharedFolder.h"
#include "tests/support/StationFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace lumaro::core;
using namespace lumaro::test;

namespace {

// LUMARO_HOME names the folder while the object lives.
class ProgramFolderAt {
public:
    explicit ProgramFolderAt(const QString &folder) : m_previous(qgetenv("LUMARO_HOME"))
    {
        qputenv("LUMARO_HOME", QFile::encodeName(folder));
    }
    ~ProgramFolderAt()
    {
        if (m_previous.isNull())
            qunsetenv("LUMARO_HOME");
        else
            qputenv("LUMARO_HOME", m_previous);
    }
    ProgramFolderAt(const ProgramFolderAt &) = delete;
    ProgramFolderAt &operator=(const ProgramFolderAt &) = delete;

private:
    QByteArray m_previous;
};

}  // namespace

// The station database lies in the program folder, which may be one that other users can
// write to. A link another user put at its name is not followed, whether it leads to the
// user's own database elsewhere or to a name where none exists yet (opening would make a
// new database there): the start-up check says the database cannot be used, and nothing
// is read or written through it. Nor is another user's database file put there used. The
// user's own database, the user's own link to one and a new database work in a shared
// folder the user made, in a team folder (2775) and in the user's own folder.
TEST(StationDatabaseSharedFolder, OnlyADatabaseTheLinkRuleAllowsIsOpened)
{
    if (!OtherUser::available())
        GTEST_SKIP() << "playing another user needs root";
    // Puts something at the database's name; `mine` is the user's database elsewhere,
    // `missing` a name beside it where no file is.
    using Place = std::function<bool(const QString &path, const QString &mine, const QString &missing)>;
    const OtherUser other;
    const auto otherLinkTo = [&other](bool toMissing) {
        return [&other, toMissing](const QString &path, const QString &mine, const QString &missing) {
            const QByteArray link = QFile::encodeName(path);
            const QByteArray target = QFile::encodeName(toMissing ? missing : mine);
            return other.run([&] { return ::symlink(target.constData(), link.constData()) == 0; });
        };
    };
    const Place ownDatabase = [](const QString &path, const QString &, const QString &) {
        return WriteStationDatabase(path, {QStringLiteral("own")});
    };
    const Place ownLink = [](const QString &path, const QString &mine, const QString &) {
        return QFile::link(mine, path);
    };
    const Place nothing = [](const QString &, const QString &, const QString &) { return true; };
    const Place otherUsersDatabase = [&other](const QString &path, const QString &, const QString &) {
        const QByteArray name = QFile::encodeName(path);
        return WriteStationDatabase(path, {QStringLiteral("his")}) && ::chown(name.constData(), other.uid(), other.uid()) == 0;
    };
    struct Case {
        const char *name;
        mode_t folderMode;
        Place place;
        bool opened;
    };
    const Case cases[] = {
        {"another user's link to the user's database elsewhere", 01777, otherLinkTo(false), false},
        {"another user's link to a name where no database is yet", 01777, otherLinkTo(true), false},
        {"another user's database in the user's shared folder", 01777, otherUsersDatabase, false},
        {"the user's own database in a shared folder the user made", 01777, ownDatabase, true},
        {"the user's own link in a shared folder", 01777, ownLink, true},
        {"a new database in a shared folder", 01777, nothing, true},
        {"the user's own database in a team folder", 02775, ownDatabase, true},
        {"a new database in a team folder", 02775, nothing, true},
        {"the user's own database in the user's folder", 0700, ownDatabase, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir elsewhere;
        const QString mine = elsewhere.filePath("mine.db");
        const QString missing = elsewhere.filePath("made.db");
        ASSERT_TRUE(WriteStationDatabase(mine, {QStringLiteral("mine")}));
        SharedFolder folder(c.folderMode);
        ASSERT_TRUE(folder.isValid());
        const ProgramFolderAt home(folder.path());
        const QString path = StationDatabasePath();
        ASSERT_EQ(path, folder.file("MSCONS.DLL"));
        ASSERT_TRUE(c.place(path, mine, missing));

        MessageRecorder messages;
        CheckDatabase();
        StationConnection connection(/*createIfMissing=*/true);
        EXPECT_EQ(connection.isOpen(), c.opened) << connection.errorText().toStdString();
        if (c.opened) {
            EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'\n').toStdString();
            QSqlQuery insert(connection.database());
            EXPECT_TRUE(insert.exec(QStringLiteral("insert into Station (StationName, Port) values ('added', 'COM1,9600')")));
            const std::optional<QStringList> names = StationNamesIn(path);
            ASSERT_TRUE(names);
            EXPECT_TRUE(names->contains(QStringLiteral("added")));
        } else {
            ASSERT_EQ(messages.texts().size(), 1);
            EXPECT_TRUE(messages.texts()[0].contains(QStringLiteral("无法使用"))) << messages.texts()[0].toStdString();
            EXPECT_EQ(StationNamesIn(mine), QStringList{QStringLiteral("mine")});
            EXPECT_FALSE(QFileInfo::exists(missing)) << "a database was made where the link led";
        }
    }
}

namespace {

// The names of the station database's companion files in the program folder.
QString companionPath(Companion companion)
{
    return StationDatabasePath() + (companion == Companion::Journal ? QStringLiteral("-journal") : QStringLiteral("-wal"));
}

QString messagesText(const MessageRecorder &messages)
{
    return messages.texts().join(u'\n');
}

}  // namespace

// SQLite looks for a journal and a write-ahead log beside the station database at every
// transaction and takes what it finds: it rolls a journal back into the database and
// removes it, it reads a log's changes. Where the program folder is a shared one, another
// user's file at those names, or a file with a second name, is not taken: the start-up
// check names it, the database keeps its content and the file stays. The user's own
// journal that a crash left is rolled back, and the user's own log read, in a shared
// folder as in the user's own one; so is a colleague's journal in a team folder (2775),
// where files are used as anywhere.
TEST(StationDatabaseSharedFolder, AnUnfinishedChangeIsTakenOnlyFromAFileTheRuleAllows)
{
    if (!OtherUser::available())
        GTEST_SKIP() << "playing another user needs root";
    const OtherUser other;
    // Puts the companion file's bytes at its name in the program folder.
    using Place = std::function<bool(const QString &path, const QByteArray &bytes)>;
    const Place ownFile = [](const QString &path, const QByteArray &bytes) {
        return makeFile(QFile::encodeName(path), bytes, 0644);
    };
    const Place otherUsersFile = [&other](const QString &path, const QByteArray &bytes) {
        const QByteArray name = QFile::encodeName(path);
        return other.run([&] { return makeFile(name, bytes, 0666); });
    };
    // A colleague's file in a team folder he may not write to in this test: given to him.
    const Place colleaguesFile = [&other](const QString &path, const QByteArray &bytes) {
        const QByteArray name = QFile::encodeName(path);
        return makeFile(name, bytes, 0664) && ::chown(name.constData(), other.uid(), other.uid()) == 0;
    };
    QTemporaryDir elsewhere;
    // The user's own file, with a second name at the companion's.
    const Place secondName = [&elsewhere](const QString &path, const QByteArray &bytes) {
        const QByteArray first = QFile::encodeName(elsewhere.filePath(QStringLiteral("kept")));
        return makeFile(first, bytes, 0644) && ::link(first.constData(), QFile::encodeName(path).constData()) == 0;
    };
    struct Case {
        const char *name;
        Companion companion;
        mode_t folderMode;
        Place place;
        bool taken;
    };
    const Case cases[] = {
        {"another user's journal in the user's shared folder", Companion::Journal, 01777, otherUsersFile, false},
        {"another user's log in the user's shared folder", Companion::WriteAheadLog, 01777, otherUsersFile, false},
        {"a journal with a second name in a shared folder", Companion::Journal, 01777, secondName, false},
        {"the user's own journal in a shared folder", Companion::Journal, 01777, ownFile, true},
        {"the user's own log in a shared folder", Companion::WriteAheadLog, 01777, ownFile, true},
        {"the user's own journal in the user's folder", Companion::Journal, 0700, ownFile, true},
        {"the user's own log in the user's folder", Companion::WriteAheadLog, 0700, ownFile, true},
        {"a colleague's journal in a team folder", Companion::Journal, 02775, colleaguesFile, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(elsewhere.isValid());
        QFile::remove(elsewhere.filePath(QStringLiteral("kept")));
        const QString original = elsewhere.filePath(QStringLiteral("original.db"));
        QFile::remove(original);
        ASSERT_TRUE(WriteStationDatabase(original, {QStringLiteral("one"), QStringLiteral("two")}));
        const std::optional<UnfinishedChange> left =
            UnfinishedPortChange(original, QStringLiteral("one"), QStringLiteral("COM9,9600"), c.companion);
        ASSERT_TRUE(left);
        SharedFolder folder(c.folderMode);
        ASSERT_TRUE(folder.isValid());
        const ProgramFolderAt home(folder.path());
        const QString database = StationDatabasePath();
        const QString companion = companionPath(c.companion);
        ASSERT_TRUE(makeFile(QFile::encodeName(database), left->database, 0644));
        ASSERT_TRUE(c.place(companion, left->companion));

        MessageRecorder messages;
        CheckDatabase();
        const StationLookup one = LoadStation(QStringLiteral("one"));
        if (c.taken) {
            EXPECT_TRUE(messages.texts().isEmpty()) << messagesText(messages).toStdString();
            ASSERT_TRUE(one.ok());
            ASSERT_TRUE(one.record);
            EXPECT_EQ(one.record->Port, QStringLiteral("COM9,9600"));
            if (c.companion == Companion::Journal) {
                EXPECT_FALSE(QFileInfo::exists(companion)) << "a journal rolled back is removed";
            }
        } else {
            const QString text = messagesText(messages);
            EXPECT_EQ(messages.texts().size(), 1) << text.toStdString();
            EXPECT_TRUE(text.contains(QStringLiteral("无法使用"))) << text.toStdString();
            EXPECT_TRUE(text.contains(companion)) << text.toStdString();
            EXPECT_FALSE(one.ok());
            EXPECT_TRUE(contentOf(database) == left->database) << "the database was changed from the file";
            EXPECT_TRUE(contentOf(companion) == left->companion) << "the file was changed or removed";
        }
    }
}

// A link at the name of the journal, the log or the log's shared-memory file, which
// another user put in the shared program folder, is neither followed nor removed: the
// start-up check names it, and neither the database nor the file the link leads to
// changes. The shared-memory file is opened only for a database in WAL mode.
TEST(StationDatabaseSharedFolder, ALinkAtACompanionNameIsNamed)
{
    if (!OtherUser::available())
        GTEST_SKIP() << "playing another user needs root";
    const OtherUser other;
    struct Case {
        const char *suffix;
        bool writeAheadLog;
    };
    const Case cases[] = {
        {"-journal", false},
        {"-wal", false},
        {"-journal", true},
        {"-wal", true},
        {"-shm", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.suffix) + (c.writeAheadLog ? " beside a database in WAL mode" : ""));
        QTemporaryDir elsewhere;
        const QString target = elsewhere.filePath(QStringLiteral("precious"));
        const QByteArray precious("the user's own file, not the database's\n");
        ASSERT_TRUE(makeFile(QFile::encodeName(target), precious, 0644));
        SharedFolder folder(01777);
        ASSERT_TRUE(folder.isValid());
        const ProgramFolderAt home(folder.path());
        const QString database = StationDatabasePath();
        ASSERT_TRUE(WriteStationDatabase(database, {QStringLiteral("one")}));
        if (c.writeAheadLog) {
            const QString copy = elsewhere.filePath(QStringLiteral("wal.db"));
            ASSERT_TRUE(QFile::copy(database, copy));
            const std::optional<UnfinishedChange> wal =
                UnfinishedPortChange(copy, QStringLiteral("one"), QStringLiteral("COM2,9600"), Companion::WriteAheadLog);
            ASSERT_TRUE(wal);
            ASSERT_TRUE(writeFile(database, wal->database));
        }
        const QByteArray before = contentOf(database);
        const QString link = database + QLatin1String(c.suffix);
        const QByteArray linkName = QFile::encodeName(link);
        const QByteArray targetName = QFile::encodeName(target);
        ASSERT_TRUE(other.run([&] { return ::symlink(targetName.constData(), linkName.constData()) == 0; }));

        MessageRecorder messages;
        CheckDatabase();
        const QString text = messagesText(messages);
        EXPECT_EQ(messages.texts().size(), 1) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("无法使用"))) << text.toStdString();
        EXPECT_TRUE(text.contains(link)) << text.toStdString();
        EXPECT_TRUE(contentOf(database) == before) << "the database was changed";
        EXPECT_EQ(contentOf(target), precious);
        EXPECT_TRUE(QFileInfo(link).isSymLink()) << "the link was removed";
    }
}
