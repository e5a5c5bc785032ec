#include "controls/reports/pixeta/PictureStore.h"

#include "controls/reports/common/PictureNaming.h"
#include "controls/reports/pixeta/iPixeta.h"
#include "tests/support/FileBytes.h"
#include "tests/support/Immutable.h"
#include "tests/support/OtherUser.h"
#include "tests/support/SharedFolder.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>
#include <functional>
#include <optional>
#include <gtest/gtest.h>
#include <thread>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace lumaro::reports;

namespace {

class PictureStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        QDir(root.path()).mkpath(QStringLiteral("pics"));
        QDir(root.path()).mkpath(QStringLiteral("picked"));
    }
    QString pics() const { return root.filePath(QStringLiteral("pics")); }
    QString picked(const QString &name, const QByteArray &bytes = "picture")
    {
        const QString path = root.filePath(QStringLiteral("picked/") + name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    void stored(const QString &name, const QByteArray &bytes = "stored")
    {
        QFile f(QDir(pics()).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QStringList files() const
    {
        return QDir(pics()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    QByteArray contents(const QString &name) const
    {
        QFile f(QDir(pics()).filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QString in(const QString &name) const { return QDir(pics()).filePath(name); }

    QTemporaryDir root;
};

}  // namespace

TEST_F(PictureStoreTest, AKeyListsEveryNameOfItsPattern)
{
    stored("A'0'x.jpg");
    stored("A'12'John's.jpg");  // an apostrophe in the source name
    stored("a'3'y.xls");        // key a: letter case ignored, the same key
    stored("A'B'0'z.jpg");      // key A'B, listed for A too
    stored("A'1'B'0'v.jpg");    // key A'1'B, listed for A and A'1 too
    stored("A'x.jpg");          // no index, but a name of the pattern
    stored("A['0'w.jpg");       // a pattern character is an ordinary character
    stored("AB'0'u.jpg");       // key AB: not A's
    const QStringList ofA{in("A'0'x.jpg"),   in("A'1'B'0'v.jpg"), in("A'12'John's.jpg"),
                          in("A'B'0'z.jpg"), in("A'x.jpg"),       in("a'3'y.xls")};
    for (const char *key : {"A", "a"}) {
        QStringList listed = storedKeyFiles(pics(), key);
        listed.sort();
        EXPECT_EQ(listed, ofA) << key;
    }
    EXPECT_EQ(storedKeyFiles(pics(), "a'b"), QStringList{in("A'B'0'z.jpg")});
    EXPECT_EQ(storedKeyFiles(pics(), "A'1'B"), QStringList{in("A'1'B'0'v.jpg")});
    EXPECT_EQ(storedKeyFiles(pics(), "A["), QStringList{in("A['0'w.jpg")});
    EXPECT_TRUE(storedKeyFiles(pics(), "B").isEmpty());
}

// Listing and saving with keys matched as the system the names come from matches them:
// keys that differ only in letter case address the same files; a key lists every name
// of its pattern; a save deletes the key's own pictures that left the strip, keeps what a
// longer key may own, and never leaves a file beside one whose name differs only in case.
TEST_F(PictureStoreTest, KeysMatchIgnoringCaseAndASaveKeepsWhatALongerKeyMayOwn)
{
    struct Case {
        const char *name;
        QStringList files;   // in the folder before the save
        QString key;
        QStringList strip;   // the filled slots: a stored name, or "+" and a picked file's name
        QStringList listed;  // what the key lists before the save, sorted
        QStringList paths;   // the slots' names after the save
        QStringList left;    // the folder after the save, sorted
    };
    const Case cases[] = {
        {"ABC and abc address the same files: an empty strip of abc deletes ABC's",
         {"ABC'0'x.jpg", "abc'1'y.jpg", "ABCD'0'z.jpg"}, "abc", {},
         {"ABC'0'x.jpg", "abc'1'y.jpg"}, {}, {"ABCD'0'z.jpg"}},
        {"a loaded strip of ABC saved as abc keeps what it holds",
         {"ABC'0'x.jpg", "ABC'1'y.jpg"}, "abc", {"ABC'0'x.jpg"},
         {"ABC'0'x.jpg", "ABC'1'y.jpg"}, {"ABC'0'x.jpg"}, {"ABC'0'x.jpg"}},
        {"a slot naming the file in another letter case holds it",
         {"ABC'0'x.jpg"}, "abc", {"abc'0'x.jpg"},
         {"ABC'0'x.jpg"}, {"abc'0'x.jpg"}, {"ABC'0'x.jpg"}},
        {"a new picture never gets a name beside one that differs only in case",
         {"ABC'0'x.jpg"}, "abc", {"+x.jpg", "ABC'0'x.jpg"},
         {"ABC'0'x.jpg"}, {"abc'1'x.jpg", "ABC'0'x.jpg"}, {"ABC'0'x.jpg", "abc'1'x.jpg"}},
        {"it replaces one that no slot holds, as one name",
         {"ABC'0'x.jpg"}, "abc", {"+x.jpg"},
         {"ABC'0'x.jpg"}, {"abc'0'x.jpg"}, {"abc'0'x.jpg"}},
        {"a name in the same letter case that no slot holds is replaced",
         {"abc'0'x.jpg"}, "abc", {"+x.jpg"},
         {"abc'0'x.jpg"}, {"abc'0'x.jpg"}, {"abc'0'x.jpg"}},
        {"an index in the source name: shown for k, kept by a save of k",
         {"k'0'scan'2'.jpg"}, "k", {},
         {"k'0'scan'2'.jpg"}, {}, {"k'0'scan'2'.jpg"}},
        {"kept by a save of k, deleted by its own key's",
         {"k'0'scan'2'.jpg"}, "K'0'SCAN", {},
         {"k'0'scan'2'.jpg"}, {}, {}},
        {"longer keys' pictures, also where both readings share an apostrophe, stay",
         {"a'1'0'purple.jpg", "a'1'b'0'front.jpg", "a'1'b''0'front.jpg", "a''0'x.jpg"}, "a", {},
         {"a''0'x.jpg", "a'1'0'purple.jpg", "a'1'b''0'front.jpg", "a'1'b'0'front.jpg"}, {},
         {"a''0'x.jpg", "a'1'0'purple.jpg", "a'1'b''0'front.jpg", "a'1'b'0'front.jpg"}},
        {"the key's own pictures that left the strip go",
         {"a'0'front.jpg", "A'1'John's.jpg", "a'2'side.xls", "a'3'back.jpg", "a'x.jpg", "a'4'notes.txt", "ab'0'z.jpg"},
         "a", {"a'2'side.xls"},
         {"A'1'John's.jpg", "a'0'front.jpg", "a'2'side.xls", "a'3'back.jpg", "a'4'notes.txt", "a'x.jpg"},
         {"a'2'side.xls"}, {"a'2'side.xls", "a'4'notes.txt", "ab'0'z.jpg"}},
        {"a picture of a'1 goes with a save of a'1",
         {"a'1'0'purple.jpg", "a'1'b'0'front.jpg"}, "A'1", {},
         {"a'1'0'purple.jpg", "a'1'b'0'front.jpg"}, {}, {"a'1'b'0'front.jpg"}},
        {"a picture of a'1'b goes with a save of a'1'b",
         {"a'1'b'0'front.jpg"}, "a'1'b", {},
         {"a'1'b'0'front.jpg"}, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString &name : files())
            ASSERT_TRUE(QFile::remove(in(name)));
        for (const QString &name : c.files)
            stored(name);
        QStringList listed;
        for (const QString &path : storedKeyFiles(pics(), c.key))
            listed << QFileInfo(path).fileName();
        listed.sort();
        EXPECT_EQ(listed, c.listed);

        QStringList slotPaths;
        for (const QString &slot : c.strip)
            slotPaths << (slot.startsWith(u'+') ? picked(slot.mid(1), "new") : in(slot));
        const SaveOutcome out = storePictures(pics(), c.key, slotPaths);
        EXPECT_FALSE(out.error) << out.error->toStdString();
        QStringList paths;
        for (const QString &path : out.paths)
            paths << (QFileInfo(path).absolutePath() == pics() ? QFileInfo(path).fileName() : path);
        EXPECT_EQ(paths, c.paths);
        QStringList left = files();
        left.sort();
        EXPECT_EQ(left, c.left);
        // Each picked file is stored whole; every other file left is untouched.
        QStringList copies;
        for (qsizetype i = 0; i < c.strip.size(); ++i)
            if (c.strip[i].startsWith(u'+'))
                copies << QFileInfo(out.paths[i]).fileName();
        for (const QString &name : left)
            EXPECT_EQ(contents(name), copies.contains(name) ? "new" : "stored") << name.toStdString();
    }
}

// A new picture is stored under its slot's present index, so the report finds it as that
// picture. A file whose name differs only in letter case is the same name where the names
// come from: one that no slot holds is replaced, one that a slot holds keeps its name and
// the new picture takes the next free index.
TEST_F(PictureStoreTest, ANewPictureTakesItsSlotsIndexAndReplacesATwinNoSlotHolds)
{
    struct Case {
        const char *name;
        QStringList entries;  // in the folder before the save; a trailing "/" makes a folder
        QString key;
        QStringList strip;    // the filled slots: a stored name, or "+" and a picked file's name
        QStringList paths;    // the slots' names after the save
        QStringList left;     // the folder after the save, sorted
        QStringList found;    // the picture the report finds for index 0, 1, ...; "-" for none
    };
    const Case cases[] = {
        {"a plain new name",
         {"abc'0'red.jpg"}, "ABC", {"abc'0'red.jpg", "+BLUE.jpg"},
         {"abc'0'red.jpg", "ABC'1'BLUE.jpg"}, {"ABC'1'BLUE.jpg", "abc'0'red.jpg"},
         {"abc'0'red.jpg", "ABC'1'BLUE.jpg", "-"}},
        {"a twin no slot holds, at the slot's own index, is replaced",
         {"abc'0'red.jpg", "abc'1'blue.jpg"}, "ABC", {"abc'0'red.jpg", "+BLUE.jpg"},
         {"abc'0'red.jpg", "ABC'1'BLUE.jpg"}, {"ABC'1'BLUE.jpg", "abc'0'red.jpg"},
         {"abc'0'red.jpg", "ABC'1'BLUE.jpg", "-"}},
        {"a twin no slot holds, saved under the key in other letters, is replaced",
         {"ABC'0'x.jpg"}, "abc", {"+x.jpg"},
         {"abc'0'x.jpg"}, {"abc'0'x.jpg"},
         {"abc'0'x.jpg", "-"}},
        {"every twin no slot holds is replaced",
         {"abc'0'x.jpg", "ABC'0'X.jpg", "aBc'0'X.JPG"}, "Abc", {"+x.jpg"},
         {"Abc'0'x.jpg"}, {"Abc'0'x.jpg"},
         {"Abc'0'x.jpg", "-"}},
        {"the very name no slot holds is replaced",
         {"ABC'0'x.jpg"}, "ABC", {"+x.jpg"},
         {"ABC'0'x.jpg"}, {"ABC'0'x.jpg"},
         {"ABC'0'x.jpg", "-"}},
        {"a twin a slot holds keeps its name; the new picture takes the next index",
         {"abc'1'blue.jpg"}, "ABC", {"abc'1'blue.jpg", "+BLUE.jpg"},
         {"abc'1'blue.jpg", "ABC'2'BLUE.jpg"}, {"ABC'2'BLUE.jpg", "abc'1'blue.jpg"},
         {"-", "abc'1'blue.jpg", "ABC'2'BLUE.jpg", "-"}},
        {"and replaces a twin no slot holds at that next index",
         {"abc'1'blue.jpg", "abc'2'Blue.jpg"}, "ABC", {"abc'1'blue.jpg", "+BLUE.jpg"},
         {"abc'1'blue.jpg", "ABC'2'BLUE.jpg"}, {"ABC'2'BLUE.jpg", "abc'1'blue.jpg"},
         {"-", "abc'1'blue.jpg", "ABC'2'BLUE.jpg", "-"}},
        {"a folder of the twin's name is no picture to replace",
         {"abc'0'x.jpg/"}, "ABC", {"+x.jpg"},
         {"ABC'1'x.jpg"}, {"ABC'1'x.jpg", "abc'0'x.jpg"},
         {"-", "ABC'1'x.jpg", "-"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(QDir(pics()).removeRecursively());
        ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("pics")));
        for (const QString &entry : c.entries) {
            if (entry.endsWith(u'/'))
                ASSERT_TRUE(QDir(pics()).mkdir(entry.chopped(1)));
            else
                stored(entry);
        }
        QStringList slotPaths;
        for (const QString &slot : c.strip)
            slotPaths << (slot.startsWith(u'+') ? picked(slot.mid(1), "new") : in(slot));

        const SaveOutcome out = storePictures(pics(), c.key, slotPaths);
        ASSERT_FALSE(out.error) << out.error->toStdString();
        QStringList paths;
        for (const QString &path : out.paths)
            paths << (QFileInfo(path).absolutePath() == pics() ? QFileInfo(path).fileName() : path);
        EXPECT_EQ(paths, c.paths);
        EXPECT_EQ(QDir(pics()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name), c.left);
        for (qsizetype i = 0; i < c.strip.size(); ++i) {
            const QByteArray expected = c.strip[i].startsWith(u'+') ? "new" : "stored";
            EXPECT_EQ(contents(c.paths[i]), expected) << c.paths[i].toStdString();
        }
        QStringList found;
        for (qsizetype k = 0; k < c.found.size(); ++k)
            found << findKeyPicture(pics(), c.key, k).value_or(QStringLiteral("-"));
        EXPECT_EQ(found, c.found);
    }
}

// Where the folder ignores letter case (vfat, exFAT, a Windows share), the twin's name
// leads to the copy just written, and removing the twin by its name would delete the new
// picture. The folder is made to behave so here: right after the copy is written, the
// twin's name becomes a second name of the copy. A twin that is another file goes.
TEST_F(PictureStoreTest, ATwinIsRemovedOnlyWhenItIsAnotherFileThanTheNewCopy)
{
    struct Case {
        const char *name;
        bool twinIsTheCopy;
        QStringList left;  // the folder after the save, sorted
    };
    const Case cases[] = {
        {"the twin is another file: it goes", false, {"abc'0'x.jpg"}},
        {"the twin's name leads to the new copy: the copy stays", true, {"ABC'0'x.jpg", "abc'0'x.jpg"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(QDir(pics()).removeRecursively());
        ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("pics")));
        stored("ABC'0'x.jpg", "old");
        const QString twin = in("ABC'0'x.jpg");
        bool madeOneFile = false;
        setPictureCopyHook([&](const QString &copy) {
            if (c.twinIsTheCopy)
                madeOneFile = QFile::remove(twin) && ::link(QFile::encodeName(copy).constData(),
                                                            QFile::encodeName(twin).constData()) == 0;
        });
        const SaveOutcome out = storePictures(pics(), "abc", {picked("x.jpg", "new")});
        setPictureCopyHook({});
        EXPECT_EQ(madeOneFile, c.twinIsTheCopy);
        ASSERT_FALSE(out.error) << out.error->toStdString();
        EXPECT_EQ(out.paths, QStringList{in("abc'0'x.jpg")});
        EXPECT_EQ(files(), c.left);
        for (const QString &name : c.left)
            EXPECT_EQ(contents(name), "new") << name.toStdString();
        const std::optional<QString> found = findKeyPicture(pics(), u"abc", 0);
        ASSERT_TRUE(found);
        EXPECT_EQ(contents(QFileInfo(*found).fileName()), "new");
    }
}

TEST_F(PictureStoreTest, SaveCopiesPickedFilesAndDeletesWhatNoSlotHolds)
{
    stored("K'0'old.jpg", "old");
    stored("K'1'keep.jpg", "keep");
    stored("K'B'0'other.jpg", "other key");
    const QString front = picked("front.jpg", "front");
    const QString sheet = picked("data.xls", "sheet");

    // Slot 0 replaced by a picked file, slot 1 kept, slot 2 added.
    const SaveOutcome out = storePictures(pics(), "K", {front, in("K'1'keep.jpg"), sheet});
    ASSERT_FALSE(out.error) << out.error->toStdString();
    EXPECT_EQ(out.paths, (QStringList{in("K'0'front.jpg"), in("K'1'keep.jpg"), in("K'2'data.xls")}));
    EXPECT_EQ(files(), (QStringList{"K'0'front.jpg", "K'1'keep.jpg", "K'2'data.xls", "K'B'0'other.jpg"}));
    EXPECT_EQ(contents("K'0'front.jpg"), "front");
    EXPECT_EQ(contents("K'B'0'other.jpg"), "other key");

    // Saving again unchanged copies and deletes nothing.
    const SaveOutcome again = storePictures(pics(), "K", out.paths);
    EXPECT_EQ(again.paths, out.paths);
    EXPECT_EQ(files(), (QStringList{"K'0'front.jpg", "K'1'keep.jpg", "K'2'data.xls", "K'B'0'other.jpg"}));

    // A removed slot's file goes, the others keep their names (the indices get a gap).
    storePictures(pics(), "K", {in("K'0'front.jpg"), in("K'2'data.xls")});
    EXPECT_EQ(files(), (QStringList{"K'0'front.jpg", "K'2'data.xls", "K'B'0'other.jpg"}));
}

TEST_F(PictureStoreTest, ANameAnotherSlotHoldsTakesTheNextFreeIndex)
{
    stored("K'1'front.jpg", "first");
    const QString front = picked("front.jpg", "second");
    // The picked file in slot 1 would be stored as K'1'front.jpg, which slot 0 holds.
    const SaveOutcome out = storePictures(pics(), "K", {in("K'1'front.jpg"), front});
    ASSERT_FALSE(out.error);
    EXPECT_EQ(out.paths, (QStringList{in("K'1'front.jpg"), in("K'2'front.jpg")}));
    EXPECT_EQ(contents("K'1'front.jpg"), "first");
    EXPECT_EQ(contents("K'2'front.jpg"), "second");

    // The same picked file in two slots is stored twice.
    const SaveOutcome twice = storePictures(pics(), "T", {front, front});
    EXPECT_EQ(twice.paths, (QStringList{in("T'0'front.jpg"), in("T'1'front.jpg")}));
}

TEST_F(PictureStoreTest, AFailedCopyLosesNothing)
{
    stored("K'0'a.jpg", "a");
    stored("K'1'b.jpg", "b");
    const QString good = picked("good.jpg", "good");
    const QString gone = root.filePath("picked/gone.jpg");
    // Slot 0 picked anew, slot 1 points at a file that vanished: the copy fails, so the
    // delete pass never runs and both earlier pictures stay.
    const SaveOutcome out = storePictures(pics(), "K", {good, gone});
    ASSERT_TRUE(out.error);
    EXPECT_EQ(out.paths, (QStringList{in("K'0'good.jpg"), gone}));
    EXPECT_EQ(files(), (QStringList{"K'0'a.jpg", "K'0'good.jpg", "K'1'b.jpg"}));

    // A picture folder that is missing: nothing copied, the slot keeps its picked file.
    const QString fresh = picked("new.jpg");
    const SaveOutcome missing = storePictures(root.filePath("nowhere"), "K", {fresh});
    EXPECT_TRUE(missing.error);
    EXPECT_EQ(missing.paths, QStringList{fresh});
    EXPECT_TRUE(QFile::exists(fresh));
}

TEST_F(PictureStoreTest, FolderSpelledAnotherWayStillHoldsItsFiles)
{
    stored("K'0'a.jpg", "a");
    ASSERT_TRUE(QFile::link(pics(), root.filePath("link")));
    const QStringList spellings = {pics() + "/", root.filePath("link"), root.filePath("picked/../pics")};
    for (const QString &folder : spellings) {
        const SaveOutcome out = storePictures(folder, "K", {QDir(folder).filePath("K'0'a.jpg")});
        EXPECT_FALSE(out.error) << folder.toStdString();
        EXPECT_EQ(files(), QStringList{"K'0'a.jpg"}) << folder.toStdString();
    }
    EXPECT_TRUE(liesInFolder(in("K'0'a.jpg"), pics() + "/"));
    EXPECT_FALSE(liesInFolder(root.filePath("pics2/x.jpg"), pics()));  // a name that begins alike
    EXPECT_FALSE(liesInFolder(root.filePath("pics/sub/x.jpg"), pics()));
}

TEST_F(PictureStoreTest, KeysThatCleanAlikeShareTheirFiles)
{
    const QString a = picked("a.jpg");
    storePictures(pics(), "A/1", {a});
    EXPECT_EQ(files(), QStringList{"A%1'0'a.jpg"});
    EXPECT_EQ(storedKeyFiles(pics(), "A:1"), QStringList{in("A%1'0'a.jpg")});
    EXPECT_EQ(storedKeyFiles(pics(), "A%1"), QStringList{in("A%1'0'a.jpg")});
    // Saving key B with A's stored file copies nothing and deletes every file of B.
    stored("B'0'b.jpg");
    const SaveOutcome out = storePictures(pics(), "B", {in("A%1'0'a.jpg")});
    EXPECT_EQ(out.paths, QStringList{in("A%1'0'a.jpg")});
    EXPECT_EQ(files(), QStringList{"A%1'0'a.jpg"});
}

TEST_F(PictureStoreTest, LongKeysAndNamesWithApostrophesAndBlanks)
{
    QString replaced;
    for (int i = 0; replaced.size() < 200; ++i)
        replaced += QStringLiteral("/\\:*?\"<>|").at(i % 9);
    const struct {
        const char *name;
        QString key;
        QString file;
        bool fits;  // whether the stored name fits the file system's 255 bytes
    } cases[] = {
        {"200 letters", QString(200, u'k'), "a b's.jpg", true},
        {"200 characters the cleaner replaces", replaced, "x.xls", true},
        {"apostrophes and blanks", " it's a key ", "my pic's .jpg", true},
        {"a leading full stop", ".5", "a.jpg", true},
        {"only full stops", "..", ".b.xls", true},
        {"200 Chinese characters, 600 bytes", QString(200, u'站'), "x.jpg", false},
    };
    stored("Z'0'z.jpg", "other");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString source = picked(c.file, c.name);
        const SaveOutcome out = storePictures(pics(), c.key, {source});
        if (!c.fits) {
            // Refused by the file system: reported, the slot keeps its picked file and
            // nothing is left behind in the folder.
            EXPECT_TRUE(out.error);
            EXPECT_EQ(out.paths, QStringList{source});
            EXPECT_EQ(files(), QStringList{"Z'0'z.jpg"});
            EXPECT_TRUE(storedKeyFiles(pics(), c.key).isEmpty());
            continue;
        }
        ASSERT_FALSE(out.error) << out.error->toStdString();
        const QString name = storedPictureName(c.key, 0, source);
        EXPECT_EQ(out.paths, QStringList{in(name)});
        EXPECT_EQ(contents(name), QByteArray(c.name));
        EXPECT_EQ(storedKeyFiles(pics(), c.key), QStringList{in(name)});
        EXPECT_EQ(pictureCaption(name), QString(c.file).mid(c.file.lastIndexOf(u'\'') + 1));
        // Emptied, the key's file goes and the other key's stays.
        EXPECT_FALSE(storePictures(pics(), c.key, {}).error);
        EXPECT_EQ(files(), QStringList{"Z'0'z.jpg"});
    }
}

TEST_F(PictureStoreTest, AFolderThatRefusesChangesLosesNothing)
{
    stored("K'0'a.jpg", "a");
    stored("K'1'b.jpg", "b");
    const QString fresh = picked("new.jpg", "new");
    lumaro::test::LockedFolder locked(pics());
    if (!locked.ok())
        GTEST_SKIP() << "this file system cannot lock a folder against this user";

    // A new picture cannot be copied in: reported, nothing deleted.
    const SaveOutcome add = storePictures(pics(), "K", {fresh, in("K'1'b.jpg")});
    EXPECT_TRUE(add.error);
    EXPECT_EQ(add.paths, (QStringList{fresh, in("K'1'b.jpg")}));
    EXPECT_EQ(files(), (QStringList{"K'0'a.jpg", "K'1'b.jpg"}));

    // A removed slot's file cannot be deleted: reported, not called done.
    const SaveOutcome remove = storePictures(pics(), "K", {in("K'0'a.jpg")});
    ASSERT_TRUE(remove.error);
    EXPECT_TRUE(remove.error->contains("K'1'b.jpg")) << remove.error->toStdString();
    EXPECT_EQ(files(), (QStringList{"K'0'a.jpg", "K'1'b.jpg"}));
}

TEST_F(PictureStoreTest, AFullDiskLosesNothing)
{
    stored("K'0'a.jpg", "a");
    stored("K'1'b.jpg", "b");
    const QString big = picked("big.jpg", QByteArray(256 * 1024, 'x'));
    // Writes past 64 KiB fail for this process as on a full disk (the limit's signal is
    // ignored, so the write returns an error instead).
    rlimit previous{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = previous;
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const SaveOutcome out = storePictures(pics(), "K", {big});
    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_TRUE(out.error);
    EXPECT_EQ(out.paths, QStringList{big});
    EXPECT_EQ(files(), (QStringList{"K'0'a.jpg", "K'1'b.jpg"})) << "no part-written copy is left";
    EXPECT_EQ(contents("K'0'a.jpg"), "a");
    EXPECT_EQ(contents("K'1'b.jpg"), "b");
}

TEST_F(PictureStoreTest, AFileDeletedBetweenListingAndDeletingIsNoFailure)
{
    stored("K'0'old.jpg", "old");
    // The slot's new file is a pipe: the save lists the key's files, then opens the pipe
    // to copy it; the writer deletes the listed file before it hands over the bytes.
    const QString pipe = root.filePath(QStringLiteral("picked/new.jpg"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QByteArray oldPath = QFile::encodeName(in("K'0'old.jpg"));
    bool deleted = false;
    std::thread writer([&] {
        const QDeadlineTimer deadline(20000);
        int fd = -1;
        while (fd < 0 && !deadline.hasExpired()) {
            fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
            if (fd < 0)
                ::usleep(1000);  // no reader yet
        }
        if (fd < 0)
            return;
        deleted = ::unlink(oldPath.constData()) == 0;
        (void)!::write(fd, "new", 3);
        ::close(fd);
    });
    const SaveOutcome out = storePictures(pics(), "K", {pipe});
    writer.join();
    ASSERT_TRUE(deleted);
    EXPECT_FALSE(out.error) << out.error->toStdString();
    EXPECT_EQ(out.paths, QStringList{in("K'0'new.jpg")});
    EXPECT_EQ(files(), QStringList{"K'0'new.jpg"});
    EXPECT_EQ(contents("K'0'new.jpg"), "new");
}

TEST_F(PictureStoreTest, ThumbnailsOfHugeMissingAndFalsePictures)
{
    // A 10,000 x 10,000 picture: decoded at a reduced size, never the 400 MB of the whole.
    QImage huge(10000, 10000, QImage::Format_Grayscale8);
    huge.fill(40);
    QPainter(&huge).fillRect(0, 0, 5000, 5000, Qt::white);
    const QString hugePath = root.filePath(QStringLiteral("picked/huge.jpg"));
    ASSERT_TRUE(huge.save(hugePath, "JPG", 50));
    huge = QImage();
    ASSERT_EQ(QImageReader(hugePath).size(), QSize(10000, 10000));

    const QPixmap thumb = loadThumbnail(hugePath);
    ASSERT_EQ(thumb.size(), QSize(128, 128));
    const QImage shown = thumb.toImage();
    EXPECT_GT(qGray(shown.pixel(10, 10)), 240);   // the white quarter
    EXPECT_LT(qGray(shown.pixel(110, 110)), 60);  // the dark rest

    EXPECT_TRUE(loadThumbnail(root.filePath(QStringLiteral("picked/gone.jpg"))).isNull());
    EXPECT_TRUE(loadThumbnail(picked("false.jpg", "this is no picture")).isNull());
}

// A picture folder in a shared sticky folder: another user plants a link at its name to a
// folder of theirs, where the record's pictures would be theirs to read. The save stops
// with the link's refusal and puts nothing there. The user's own folder in the shared
// folder, the shared folder itself and the user's own link to a folder elsewhere take
// the copy as before, made as the umask lets the user's files be (0640 under umask 027).
TEST(PictureStoreSharedFolder, ACopyIsNeverWrittenThroughAnotherUsersLink)
{
    if (!lumaro::test::OtherUser::available())
        GTEST_SKIP() << "playing another user needs root";
    struct Scene {
        const lumaro::test::SharedFolder &shared;
        QString elsewhere;
        lumaro::test::OtherUser other;
    };
    struct StoreCase {
        const char *name;
        // Plants what the case needs; gives the picture folder the save is handed.
        std::function<QString(const Scene &)> plant;
        // The folder the copy lands in, or empty when the save is refused.
        std::function<QString(const Scene &)> landsIn;
    };
    const auto nowhere = [](const Scene &) { return QString(); };
    const StoreCase cases[] = {
        {"the picture folder as another user's link to a folder of theirs",
         [](const Scene &s) {
             const QByteArray theirs = QFile::encodeName(s.shared.file("theirs"));
             const QByteArray link = QFile::encodeName(s.shared.file("pics"));
             const bool planted = s.other.run([&] {
                 return ::mkdir(theirs.constData(), 0777) == 0 && ::chmod(theirs.constData(), 0777) == 0
                     && ::symlink(theirs.constData(), link.constData()) == 0;
             });
             return planted ? s.shared.file("pics") : QString();
         },
         nowhere},
        {"the user's own picture folder in the shared folder",
         [](const Scene &s) { return QDir().mkdir(s.shared.file("pics")) ? s.shared.file("pics") : QString(); },
         [](const Scene &s) { return s.shared.file("pics"); }},
        {"the shared folder itself",
         [](const Scene &s) { return s.shared.path(); },
         [](const Scene &s) { return s.shared.path(); }},
        {"the user's own link to a picture folder elsewhere",
         [](const Scene &s) {
             return QFile::link(s.elsewhere, s.shared.file("pics")) ? s.shared.file("pics") : QString();
         },
         [](const Scene &s) { return s.elsewhere; }},
    };
    for (const StoreCase &c : cases) {
        SCOPED_TRACE(c.name);
        lumaro::test::SharedFolder shared;
        ASSERT_TRUE(shared.isValid());
        QTemporaryDir elsewhere;
        QTemporaryDir pickedFrom;
        const Scene scene{shared, elsewhere.path(), lumaro::test::OtherUser()};
        const QString folder = c.plant(scene);
        ASSERT_FALSE(folder.isEmpty());
        const QString picked = pickedFrom.filePath("front.jpg");
        ASSERT_TRUE(lumaro::test::writeFile(picked, "picture"));

        const mode_t umask = ::umask(027);
        const SaveOutcome out = storePictures(folder, "K", {picked});
        ::umask(umask);
        const QString landsIn = c.landsIn(scene);
        if (landsIn.isEmpty()) {
            ASSERT_TRUE(out.error);
            EXPECT_TRUE(out.error->contains(QStringLiteral("其他用户在共享目录中放置的链接"))) << out.error->toStdString();
            EXPECT_EQ(out.paths, QStringList{picked});
            EXPECT_TRUE(QDir(shared.file("theirs")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
        } else {
            ASSERT_FALSE(out.error) << out.error->toStdString();
            EXPECT_EQ(out.paths, QStringList{QDir(folder).filePath("K'0'front.jpg")});
            const QString copy = QDir(landsIn).filePath("K'0'front.jpg");
            EXPECT_EQ(lumaro::test::contentOf(copy), "picture");
            struct stat st {};
            ASSERT_EQ(::stat(QFile::encodeName(copy).constData(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0640u);
        }
    }
}

namespace {

// What a save that ran in another process (as another user) reported: the slots' names
// after it, and its error.
struct ReportedSave {
    QStringList paths;
    std::optional<QString> error;
};

// Runs the save as `saver` (a user), or in this process (root) when there is none, and
// hands back what it reported through a pipe.
std::optional<ReportedSave> saveAs(const lumaro::test::OtherUser *saver, const QString &folder, const QString &key,
                                   const QStringList &slotPaths)
{
    if (!saver) {
        const SaveOutcome out = storePictures(folder, key, slotPaths);
        return ReportedSave{out.paths, out.error};
    }
    int ends[2];
    if (::pipe(ends) != 0)
        return std::nullopt;
    const bool ran = saver->run([&] {
        const SaveOutcome out = storePictures(folder, key, slotPaths);
        const QByteArray report = (out.paths.join(u'\n') + QStringLiteral("\n\f\n")
                                   + (out.error ? QStringLiteral("!") + *out.error : QString())).toUtf8();
        return ::write(ends[1], report.constData(), std::size_t(report.size())) == report.size();
    });
    ::close(ends[1]);
    QByteArray report;
    char buffer[4096];
    for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, n);
    ::close(ends[0]);
    if (!ran)
        return std::nullopt;
    const QStringList parts = QString::fromUtf8(report).split(QStringLiteral("\n\f\n"));
    if (parts.size() != 2)
        return std::nullopt;
    ReportedSave saved{parts[0].split(u'\n', Qt::SkipEmptyParts), std::nullopt};
    if (parts[1].startsWith(u'!'))
        saved.error = parts[1].mid(1);
    return saved;
}

}  // namespace

// In a shared folder the strip removes and replaces only what the rule lets the saver
// write: another user's pictures of the key stay, also when root saves, and the save
// names each one it left while it still stores the new picture and removes the saver's
// own files that no slot holds. Where the old pictures are the saver's own, the twin in
// another letter case is replaced and the stray picture removed, with no error. The new
// copy is made as the saver's umask lets files be.
TEST(PictureStoreSharedFolder, AnotherUsersPicturesStayAndTheSaveNamesThem)
{
    if (!lumaro::test::OtherUser::available())
        GTEST_SKIP() << "playing other users needs root";
    enum class Saver { UserInTheirOpenFolder, RootInItsStickyFolder };
    struct Case {
        const char *name;
        Saver saver;
        bool theirs;         // the old pictures K'0'K'1'PIC.jpg and K'5'old.jpg are the other user's
        QStringList left;    // the folder after the save, sorted
        mode_t copyMode;
    };
    const Case cases[] = {
        {"a user in another user's 0777 folder, their pictures", Saver::UserInTheirOpenFolder, true,
         {"K'0'K'1'PIC.jpg", "K'0'k'1'pic.jpg", "K'5'old.jpg"}, 0644},
        {"root in its 1777 folder, a user's pictures", Saver::RootInItsStickyFolder, true,
         {"K'0'K'1'PIC.jpg", "K'0'k'1'pic.jpg", "K'5'old.jpg"}, 0664},
        {"a user in another user's 0777 folder, the user's own pictures", Saver::UserInTheirOpenFolder, false,
         {"K'0'k'1'pic.jpg"}, 0644},
        {"root in its 1777 folder, root's own pictures", Saver::RootInItsStickyFolder, false,
         {"K'0'k'1'pic.jpg"}, 0664},
    };
    const lumaro::test::OtherUser owner(0);
    const lumaro::test::OtherUser user(1);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const bool asUser = c.saver == Saver::UserInTheirOpenFolder;
        lumaro::test::SharedFolder folder(asUser ? 0777 : 01777);
        ASSERT_TRUE(folder.isValid());
        if (asUser) {
            ASSERT_TRUE(folder.setOwner(owner.uid()));
        }
        QTemporaryDir pickedFrom;
        ASSERT_EQ(::chmod(QFile::encodeName(pickedFrom.path()).constData(), 0755), 0);
        const QByteArray picked = QFile::encodeName(pickedFrom.filePath("k'1'pic.jpg"));
        ASSERT_TRUE(lumaro::test::makeFile(picked, "new", 0644));

        // The old pictures: the other user's, or the saver's own; the saver's stray
        // picture K'3'mine.jpg goes in every case.
        const QByteArray twin = QFile::encodeName(folder.file("K'0'K'1'PIC.jpg"));
        const QByteArray old = QFile::encodeName(folder.file("K'5'old.jpg"));
        const QByteArray mine = QFile::encodeName(folder.file("K'3'mine.jpg"));
        const auto makeOld = [&] { return lumaro::test::makeFile(twin, "old") && lumaro::test::makeFile(old, "old"); };
        const lumaro::test::OtherUser *saver = asUser ? &user : nullptr;
        const lumaro::test::OtherUser &other = asUser ? owner : user;
        ASSERT_TRUE(c.theirs ? other.run(makeOld) : saver ? saver->run(makeOld) : makeOld());
        ASSERT_TRUE(saver ? saver->run([&] { return lumaro::test::makeFile(mine, "mine"); })
                          : lumaro::test::makeFile(mine, "mine"));

        const mode_t umask = ::umask(002);
        const std::optional<ReportedSave> saved = saveAs(saver, folder.path(), "K", {QFile::decodeName(picked)});
        ::umask(umask);
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved->paths, QStringList{folder.file("K'0'k'1'pic.jpg")});
        QStringList left = QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        left.sort();
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(lumaro::test::contentOf(folder.file("K'0'k'1'pic.jpg")), "new");
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(folder.file("K'0'k'1'pic.jpg")).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.copyMode);
        if (c.theirs) {
            const QString error = saved->error.value_or(QString());
            for (const QByteArray &kept : {twin, old}) {
                EXPECT_EQ(lumaro::test::contentOf(QFile::decodeName(kept)), "old");
                EXPECT_TRUE(error.contains(QFile::decodeName(kept))) << error.toStdString();
            }
            EXPECT_FALSE(error.contains(QFile::decodeName(mine))) << error.toStdString();
        } else {
            EXPECT_FALSE(saved->error) << saved->error->toStdString();
        }
    }
}
