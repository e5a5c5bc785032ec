#include "app/core/StationDatabase.h"
#include "app/core/Startup.h"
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
// is read or written through it. The user's own database, the user's own link to one and
// a new database work in a shared folder the user made, in a team folder (2775) and in
// the user's own folder.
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
    struct Case {
        const char *name;
        mode_t folderMode;
        Place place;
        bool opened;
    };
    const Case cases[] = {
        {"another user's link to the user's database elsewhere", 01777, otherLinkTo(false), false},
        {"another user's link to a name where no database is yet", 01777, otherLinkTo(true), false},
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
