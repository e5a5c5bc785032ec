/*
 * Checks how picture files of a key are named and found. A key is cleaned so it can sit in a file
 * name, and a stored name is built from the key, a number and a source file. A caption is read
 * back from that name. The fixture tests list or find the pictures of a key in a folder. The
 * fixture makes one-byte files in a temporary folder of its own, so each test sees only the files
 * it adds.
 */
#include "controls/reports/common/PictureNaming.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace lumaro::reports;

namespace {

class PictureFolder : public ::testing::Test {
protected:
    // Writes a one-byte file of the given name. A failed open marks the test failed but returns
    // only from this helper.
    void add(const QString &name)
    {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    QTemporaryDir dir;
};

}  // namespace

TEST(PictureNaming, CleansKeysAndBuildsStoredNames)
{
    const struct {
        QString key, cleaned;
    } keys[] = {{"A/1:x", "A%1%x"},          {"A\\1", "A%1"},     {"A%1", "A%1"},
                {"a*b?c\"d<e>f|g", "a%b%c%d%e%f%g"}, {"it's", "it's"}, {"", ""},
                {QString::fromUtf8("站/点"), QString::fromUtf8("站%点")}, {"../x", "..%x"}};
    for (const auto &k : keys)
        EXPECT_EQ(ReplaceBadFileChars(k.key), k.cleaned) << k.key.toStdString();

    // The stored name is the cleaned key, an apostrophe, the number, an apostrophe and the
    // source's file name without its folder. For example, A/1, 2 and /photos/front.jpg give
    // A%1'2'front.jpg. An empty key makes the name start with the apostrophe.
    EXPECT_EQ(storedPictureName(u"A/1", 2, u"/photos/front.jpg"), "A%1'2'front.jpg");
    EXPECT_EQ(storedPictureName(u"K", 0, u"/p/John's.jpg"), "K'0'John's.jpg");
    EXPECT_EQ(storedPictureName(u"", 11, u"bare.png"), "'11'bare.png");
    // The caption is what follows the last apostrophe, so K'0'John's.jpg gives s.jpg.
    EXPECT_EQ(pictureCaption(u"K'0'John's.jpg"), "s.jpg");
    EXPECT_EQ(pictureCaption(u"A%1'2'front.jpg"), "front.jpg");
}

// A match needs the cleaned key, an apostrophe, the number and another apostrophe at the start of
// a file name, with letter case ignored. So for A/1 and 1 the start A%1'1' does not fit
// A%1'10'side.jpg.
TEST_F(PictureFolder, FindsPictureKOfAKey)
{
    add("A%1'2'front.jpg");
    add("A%1'10'side.jpg");
    add("abc'1'x.png");
    add("k'0'scan'2'.jpg");
    // A leading full stop is part of the key, so the file is found like any other.
    add(".K'0'hidden.jpg");
    // A folder whose name fits the pattern, to show that only files are returned.
    ASSERT_TRUE(QDir(dir.path()).mkdir("F'0'folder"));
    const struct {
        QString key;
        qint64 k;
        std::optional<QString> found;
    } cases[] = {
        {"A/1", 2, "A%1'2'front.jpg"},
        {"A:1", 2, "A%1'2'front.jpg"},
        {"A/1", 1, std::nullopt},  // index 10 is not index 1
        {"A/1", 10, "A%1'10'side.jpg"},
        {"abc", 1, "abc'1'x.png"},
        {"ABC", 1, "abc'1'x.png"},  // letter case ignored: ABC and abc address the same files
        {"aBc", 1, "abc'1'x.png"},
        {"ABC", 0, std::nullopt},
        {"k", 0, "k'0'scan'2'.jpg"},         // picture 0 of k, its source scan'2'.jpg
        {"K'0'SCAN", 2, "k'0'scan'2'.jpg"},  // and picture 2 of k'0'scan
        {"k", 2, std::nullopt},
        {"F", 0, std::nullopt},     // folders are no pictures
        {".K", 0, ".K'0'hidden.jpg"},  // a key may begin with a full stop
        {"", 1, std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(findKeyPicture(dir.path(), c.key, c.k), c.found) << c.key.toStdString() << " " << c.k;
    // An empty folder path and a folder that does not exist both give no picture.
    EXPECT_EQ(findKeyPicture(QString(), u"A/1", 2), std::nullopt);
    EXPECT_EQ(findKeyPicture(dir.filePath("missing"), u"A/1", 2), std::nullopt);
}

// Listing takes every file that starts with the cleaned key and an apostrophe, whatever follows.
// So a'b'0'y.jpg belongs to both a and a'b, while ab'0'z.jpg belongs to neither.
TEST_F(PictureFolder, ListsEveryPictureOfAKeyIncludingOverlappingKeys)
{
    add("a'0'x.jpg");
    add("a'b'0'y.jpg");
    add("ab'0'z.jpg");
    add("A'0'w.jpg");
    add("a'0'scan'2'.jpg");
    // Letter case ignored: a and A list the same files.
    for (const char16_t *key : {u"a", u"A"}) {
        QStringList listed = keyPictures(dir.path(), key);
        // Sorted, because the order of the listing is not what is checked.
        listed.sort();
        EXPECT_EQ(listed, (QStringList{"A'0'w.jpg", "a'0'scan'2'.jpg", "a'0'x.jpg", "a'b'0'y.jpg"}));
    }
    EXPECT_EQ(keyPictures(dir.path(), u"A'B"), QStringList{"a'b'0'y.jpg"});
    EXPECT_TRUE(keyPictures(dir.path(), u"none").isEmpty());
}
