#include "controls/reports/pixeta/PictureStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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

TEST_F(PictureStoreTest, KeysOwnOnlyTheirStoredNames)
{
    stored("A'0'x.jpg");
    stored("a'3'y.xls");
    stored("A'B'0'z.jpg");   // key A'B
    stored("A'x.jpg");       // no index: nobody's stored picture
    stored("A['0'w.jpg");    // a pattern character is an ordinary character
    QStringList a = storedKeyFiles(pics(), "A");
    a.sort();
    EXPECT_EQ(a, (QStringList{in("A'0'x.jpg"), in("a'3'y.xls")}));
    EXPECT_EQ(storedKeyFiles(pics(), "A'B"), QStringList{in("A'B'0'z.jpg")});
    EXPECT_EQ(storedKeyFiles(pics(), "A["), QStringList{in("A['0'w.jpg")});
    EXPECT_TRUE(storedKeyFiles(pics(), "B").isEmpty());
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
