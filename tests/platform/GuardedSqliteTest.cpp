#include "platform/base/LinkGuard.h"
#include "platform/sqlite/GuardedSqlite.h"
#include "tests/support/FileBytes.h"
#include "tests/support/OtherUser.h"
#include "tests/support/SharedFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace lumaro::platform;
using namespace lumaro::test;

namespace {

// Runs the work on a connection of its own through the guarded VFS; the connection is
// removed afterwards.
bool onGuardedDatabase(const QString &path, const std::function<bool(QSqlDatabase &)> &work)
{
    static int connections = 0;
    const QString name = QStringLiteral("guarded-sqlite-test-%1").arg(++connections);
    bool result = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(guardedSqliteUri(path));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI"));
        result = db.open() && work(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return result;
}

bool createAndInsert(QSqlDatabase &db)
{
    QSqlQuery query(db);
    return query.exec(QStringLiteral("create table if not exists t (a text)"))
        && query.exec(QStringLiteral("insert into t values ('row')"));
}

}  // namespace

// The database is opened through a URI: a file name with the characters a URI gives a
// meaning to ('?' starts the options, '#' a fragment, '%' an escape) and with blanks and
// Chinese is the file that is made and written, not a file named by part of it.
TEST(GuardedSqlite, TheDatabaseIsTheFileOfThatName)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QStringList names = {QStringLiteral("plain.db"), QStringLiteral("a?b=c.db"), QStringLiteral("a#b.db"),
                               QStringLiteral("100%41.db"), QStringLiteral("站点 数据.DLL")};
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        const QString path = folder.filePath(name);
        EXPECT_TRUE(onGuardedDatabase(path, createAndInsert));
        EXPECT_TRUE(QFileInfo(path).isFile());
    }
    QStringList made = QDir(folder.path()).entryList(QDir::Files);
    QStringList expected = names;
    made.sort();
    expected.sort();
    EXPECT_EQ(made, expected) << "a file was made under another name";
}

// Another user's link put at the journal's name while a transaction starts, after the
// folder was checked, is not followed: the statement fails, the file the link leads to
// keeps its content, and the refusal names the journal. Without the link the same
// statement goes through.
TEST(GuardedSqlite, ALinkPlantedAtTheJournalMeanwhileIsNotFollowed)
{
    if (!OtherUser::available())
        GTEST_SKIP() << "playing another user needs root";
    const OtherUser other;
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(QStringLiteral("precious"));
    const QByteArray precious("the user's own file\n");
    ASSERT_TRUE(makeFile(QFile::encodeName(target), precious, 0644));
    SharedFolder folder;
    ASSERT_TRUE(folder.isValid());
    const QString database = folder.file(QStringLiteral("MSCONS.DLL"));
    const QString journal = database + QStringLiteral("-journal");
    ASSERT_TRUE(onGuardedDatabase(database, createAndInsert));
    takeSqliteFileRefusal();

    int planted = 0;
    setLinkGuardRaceHook([&](const QString &path) {
        if (path != journal || planted++ > 0)
            return;
        const QByteArray link = QFile::encodeName(journal);
        const QByteArray to = QFile::encodeName(target);
        other.run([&] { return ::symlink(to.constData(), link.constData()) == 0; });
    });
    const bool inserted = onGuardedDatabase(database, createAndInsert);
    setLinkGuardRaceHook({});
    ASSERT_EQ(planted > 0, true) << "the journal was never looked at";
    EXPECT_FALSE(inserted);
    EXPECT_TRUE(QFileInfo(journal).isSymLink());
    EXPECT_TRUE(contentOf(target) == precious);
    const std::optional<QString> refusal = takeSqliteFileRefusal();
    ASSERT_TRUE(refusal);
    EXPECT_TRUE(refusal->contains(journal)) << refusal->toStdString();

    ASSERT_TRUE(QFile::remove(journal));
    EXPECT_TRUE(onGuardedDatabase(database, createAndInsert));
}
