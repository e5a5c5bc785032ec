#include "controls/reports/tabulo/FillRules.h"
#include "controls/reports/tabulo/Tabulo.h"
#include "platform/com/Dispatch.h"
#include "platform/data/Recordset.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/OtherUser.h"
#include "tests/support/SharedFolder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace lumaro;
using lumaro::com::DispatchError;

namespace {

template <typename F>
std::pair<qint32, QString> errorOf(F &&f)
{
    try {
        f();
    } catch (const DispatchError &e) {
        return {e.number(), e.description()};
    }
    return {0, QString()};
}

// A folder for the template copies, named in XDG_CACHE_HOME while it lives.
class CopiesFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous = qgetenv("XDG_CACHE_HOME");
        qputenv("XDG_CACHE_HOME", dir.filePath("cache").toUtf8());
    }
    void TearDown() override { qputenv("XDG_CACHE_HOME", previous); }
    QString copies() const { return dir.filePath("cache/lumaro/TempReport"); }
    QString writeTemplate(const QString &name)
    {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("template");
        return f.fileName();
    }

    QTemporaryDir dir;
    QByteArray previous;
};

}  // namespace

TEST(Tabulo, MembersBeforeNewExcelRaiseAClearError)
{
    tabulo::Tabulo control;
    EXPECT_EQ(control.size(), QSize(28, 26));
    control.resize(300, 200);
    EXPECT_EQ(control.size(), QSize(28, 26));
    int r = 1, c = 1;
    QString text = "x";
    float f = 1;
    const std::function<void()> members[] = {
        [&] { control.GetValue(r, c); },   [&] { control.GetTxt(r, c); },
        [&] { control.InsertTxt(r, c, text); }, [&] { control.InsertPic(text, f, f, f, f); },
        [&] { control.insertPictureAuto(r, c, text); }, [&] { control.OpenExlFile(text); },
        [&] { control.SaveExcel(); },      [&] { control.ShowExcel(); },
        [&] { control.PrintPreview(); },   [&] { control.QuitExcel(); },
    };
    for (const auto &member : members) {
        const auto [number, description] = errorOf(member);
        EXPECT_EQ(number, 91);
        EXPECT_TRUE(description.contains("NewExcel")) << description.toStdString();
    }
    control.CloseExcel();
}

TEST_F(CopiesFolder, TemplateNamesWithoutLowerCaseXlsAreRefusedBeforeAnyFileIsTouched)
{
    tabulo::Tabulo control;
    const QString upper = writeTemplate("Sales.XLS");
    EXPECT_EQ(errorOf([&] { control.ShowReportNoData(upper); }).first, 5);
    EXPECT_FALSE(control.bOpened());
    EXPECT_TRUE(QDir(copies()).isEmpty());
    EXPECT_EQ(errorOf([&] { control.ShowReportNoData(dir.filePath("Missing.xls")); }).first, 53);
    EXPECT_FALSE(control.bOpened());
}

TEST_F(CopiesFolder, ACopyNeverReplacesAnExistingFile)
{
    tabulo::Tabulo control;
    const QString sales = writeTemplate("Sales.xls");
    ASSERT_EQ(tabulo::tempReportFolder(), copies());
    // Files of this and the next second's copy names already exist (a report still open).
    const QDateTime now = QDateTime::currentDateTime();
    QStringList taken;
    for (int s = 0; s <= 2; ++s) {
        QFile f(QDir(copies()).filePath("Sales" + now.addSecs(s).toString("yyyyMMddHHmmss") + ".xls"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("open elsewhere");
        taken << f.fileName();
    }
    // Without an office the copy is made but cannot be opened.
    EXPECT_EQ(errorOf([&] { control.ShowReportNoData(sales); }).first, 91);
    EXPECT_FALSE(control.bOpened());
    for (const QString &name : taken) {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), "open elsewhere");
    }
    const QStringList numbered = QDir(copies()).entryList({"Sales*-2.xls"}, QDir::Files);
    ASSERT_EQ(numbered.size(), 1);
    QFile copy(QDir(copies()).filePath(numbered.first()));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), "template");
}

TEST_F(CopiesFolder, AFillWithoutAnOfficeShowsOneBoxAndWritesTheFirstCellBack)
{
    test::MessageRecorder boxes;
    tabulo::Tabulo control;
    data::Recordset rs;
    rs.openRows({"Name"}, {{"a"}});
    QVariant first = 0, second;
    control.ShowReportNoNew(1, 1, &rs, dir.filePath("NoSuchTemplate.xls"), first, second);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_TRUE(boxes.texts().at(0).startsWith(QString::fromUtf8("报表有错误，请检查！")));
    // The fill's template copy counts as made even when it failed: no second attempt.
    EXPECT_TRUE(control.bOpened());
}

namespace {

bool makeFolder(const QByteArray &path, mode_t mode)
{
    return ::mkdir(path.constData(), mode) == 0 && ::chmod(path.constData(), mode) == 0;
}

// Every name below the folder, to see that a run made nothing there.
QStringList namesBelow(const QString &folder)
{
    QStringList names;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        names << QDir(folder).relativeFilePath(it.next());
    names.sort();
    return names;
}

mode_t modeOf(const QString &path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

}  // namespace

// With the cache folder in a shared sticky folder, another user makes the copies' folder
// first (or a link to a folder of theirs), or the user's own folder lets others in:
// whoever may enter it can swap a copy for a file of their own and read what the report
// writes; or a FIFO stands at the folder's name. Such a folder is refused with its name
// and the reason (whose it is, or what stands there), and the run ends with
// the copy error before any copy is made, and before any folder is made through another
// user's link. The user's own private folder, one made anew
// and the user's own link to one work as before (the copy is made; with no office
// started the opening then fails with error 91).
TEST(TabuloCopies, OnlyAPrivateFolderOfTheUsersOwnTakesTheCopies)
{
    if (!test::OtherUser::available())
        GTEST_SKIP() << "playing another user needs root";
    struct Scene {
        QString cache;  // XDG_CACHE_HOME: the shared folder, or a folder in it
        QString elsewhere;
        test::OtherUser other;
        QByteArray in(const char *name) const { return QFile::encodeName(cache + u'/' + QString::fromUtf8(name)); }
    };
    // The cache folder: the shared one, or in it the other user's own 1777 folder, a
    // shared folder without the sticky bit, or the user's own 1777 or team (2775) folder.
    enum class Cache { Shared, TheirSticky, NotSticky, OwnSticky, OwnTeam };
    struct CopiesCase {
        const char *name;
        std::function<bool(const Scene &)> plant;
        const char *refusal;  // words of the reason, or nullptr when the copy is made
        Cache cache = Cache::Shared;
    };
    const auto ownFolder = [](mode_t mode) {
        return [mode](const Scene &s) { return makeFolder(s.in("lumaro"), 0755) && makeFolder(s.in("lumaro/TempReport"), mode); };
    };
    const auto theirFolder = [](mode_t mode) {
        return [mode](const Scene &s) {
            const QByteArray parent = s.in("lumaro");
            const QByteArray folder = s.in("lumaro/TempReport");
            return s.other.run([&] { return makeFolder(parent, 0777) && makeFolder(folder, mode); });
        };
    };
    const CopiesCase cases[] = {
        {"another user's folder, open to all", theirFolder(0777), "belongs to another user"},
        {"another user's private folder", theirFolder(0700), "belongs to another user"},
        {"another user's link to a folder of theirs",
         [](const Scene &s) {
             const QByteArray theirs = s.in("theirs");
             const QByteArray folder = s.in("theirs/TempReport");
             const QByteArray link = s.in("lumaro");
             return s.other.run([&] {
                 return makeFolder(theirs, 0755) && makeFolder(folder, 0700)
                     && ::symlink(theirs.constData(), link.constData()) == 0;
             });
         },
         "其他用户在共享目录中放置的链接"},
        {"another user's link to a folder of the user's that holds no copies' folder yet",
         [](const Scene &s) {
             const QByteArray target = QFile::encodeName(s.elsewhere);
             const QByteArray link = s.in("lumaro");
             return s.other.run([&] { return ::symlink(target.constData(), link.constData()) == 0; });
         },
         "其他用户在共享目录中放置的链接"},
        {"a FIFO at the folder's name",
         [](const Scene &s) { return makeFolder(s.in("lumaro"), 0755) && ::mkfifo(s.in("lumaro/TempReport").constData(), 0600) == 0; },
         "is a FIFO (named pipe), not a folder"},
        {"another user's FIFO at the folder's name",
         [](const Scene &s) {
             const QByteArray parent = s.in("lumaro");
             const QByteArray fifo = s.in("lumaro/TempReport");
             return s.other.run([&] { return makeFolder(parent, 0777) && ::mkfifo(fifo.constData(), 0666) == 0; });
         },
         "is a FIFO (named pipe), not a folder"},
        {"the user's own link to a FIFO",
         [](const Scene &s) {
             const QByteArray fifo = QFile::encodeName(s.elsewhere) + "/fifo";
             return makeFolder(s.in("lumaro"), 0755) && ::mkfifo(fifo.constData(), 0600) == 0
                 && ::symlink(fifo.constData(), s.in("lumaro/TempReport").constData()) == 0;
         },
         "is a link to a FIFO (named pipe), not a folder"},
        {"the user's own private folder", ownFolder(0700), nullptr},
        // An earlier build's folder, or one the user opened: closed to others, then used.
        {"the user's own folder, open to all", ownFolder(0777), nullptr},
        {"the user's own folder that others may read", ownFolder(0755), nullptr},
        {"a folder made anew", [](const Scene &) { return true; }, nullptr},
        {"the user's own link to a private folder of its own",
         [](const Scene &s) {
             const QByteArray target = QFile::encodeName(s.elsewhere);
             return makeFolder(target + "/TempReport", 0700) && ::symlink(target.constData(), s.in("lumaro").constData()) == 0;
         },
         nullptr},
        {"another user's link in their own 1777 cache folder to a folder of the user's",
         [](const Scene &s) {
             const QByteArray target = QFile::encodeName(s.elsewhere) + "/Documents";
             const QByteArray parent = s.in("lumaro");
             const QByteArray link = s.in("lumaro/TempReport");
             return makeFolder(target, 0755) && s.other.run([&] {
                 return makeFolder(parent, 0755) && ::symlink(target.constData(), link.constData()) == 0;
             });
         },
         "其他用户在共享目录中放置的链接", Cache::TheirSticky},
        {"another user's link in a shared cache folder without the sticky bit",
         [](const Scene &s) {
             const QByteArray target = QFile::encodeName(s.elsewhere);
             const QByteArray link = s.in("lumaro");
             return makeFolder(target + "/TempReport", 0700)
                 && s.other.run([&] { return ::symlink(target.constData(), link.constData()) == 0; });
         },
         "其他用户在共享目录中放置的链接", Cache::NotSticky},
        {"the user's own link in a 1777 cache folder of the user's own",
         [](const Scene &s) {
             const QByteArray target = QFile::encodeName(s.elsewhere);
             return makeFolder(target + "/TempReport", 0700) && ::symlink(target.constData(), s.in("lumaro").constData()) == 0;
         },
         nullptr, Cache::OwnSticky},
        {"the user's own private folder in a team cache folder of the user's own", ownFolder(0700), nullptr,
         Cache::OwnTeam},
    };
    for (const CopiesCase &c : cases) {
        SCOPED_TRACE(c.name);
        test::SharedFolder shared;
        ASSERT_TRUE(shared.isValid());
        QTemporaryDir elsewhere;
        QTemporaryDir templates;
        QString cache = shared.path();
        if (c.cache != Cache::Shared) {
            cache = shared.file("cache");
            const QByteArray folder = QFile::encodeName(cache);
            const uid_t other = test::OtherUser().uid();
            const bool team = c.cache == Cache::OwnTeam;
            ASSERT_EQ(::mkdir(folder.constData(), 0700), 0);
            ASSERT_EQ(::chown(folder.constData(), c.cache == Cache::TheirSticky ? other : uid_t(-1),
                              team ? gid_t(other) : gid_t(-1)),
                      0);
            ASSERT_EQ(::chmod(folder.constData(), team ? 02775 : c.cache == Cache::NotSticky ? 0777 : 01777), 0);
        }
        const Scene scene{cache, elsewhere.path(), test::OtherUser()};
        ASSERT_TRUE(c.plant(scene));
        const QStringList elsewhereBefore = namesBelow(elsewhere.path());
        QFile sales(templates.filePath("Sales.xls"));
        ASSERT_TRUE(sales.open(QIODevice::WriteOnly));
        sales.write("template");
        sales.close();
        const QByteArray previous = qgetenv("XDG_CACHE_HOME");
        qputenv("XDG_CACHE_HOME", QFile::encodeName(cache));
        const QString copies = cache + "/lumaro/TempReport";

        tabulo::Tabulo control;
        const auto [number, description] = errorOf([&] { control.ShowReportNoData(sales.fileName()); });
        qputenv("XDG_CACHE_HOME", previous);
        EXPECT_FALSE(control.bOpened());
        const QStringList made = QDir(copies).entryList(QDir::Files | QDir::Hidden | QDir::System);
        if (c.refusal) {
            EXPECT_EQ(number, 76);
            EXPECT_TRUE(description.contains(copies)) << description.toStdString();
            EXPECT_TRUE(description.contains(QString::fromUtf8(c.refusal))) << description.toStdString();
            EXPECT_TRUE(made.isEmpty()) << made.join(' ').toStdString();
            EXPECT_EQ(namesBelow(elsewhere.path()), elsewhereBefore);
        } else {
            EXPECT_EQ(number, 91) << description.toStdString();
            ASSERT_EQ(made.size(), 1);
            // A copy is data, 0666 less the umask; the folder, the user's alone, keeps it his.
            const mode_t umask = ::umask(022);
            ::umask(umask);
            EXPECT_EQ(modeOf(QDir(copies).filePath(made.first())), 0666u & ~umask);
            EXPECT_EQ(modeOf(QFileInfo(copies).canonicalFilePath()), 0700u);
        }
    }
}
