/*
 * Tests for the INI-style profile functions: string, integer and key reads, and single and batch
 * writes. The fixture gives each test a fresh temporary folder and one fixed file path, and writes
 * and reads that file's raw bytes without the profile code. Tests can therefore set up layouts the
 * writer would never produce and compare exact bytes afterwards. The cases cover lookup rules, GBK
 * and UTF-8 files, refused writes that must leave the file untouched, whole-file replacement,
 * edits confined to one line, and file modes. A last test uses a second user to check which files
 * at the settings name get read.
 */
#include "platform/base/AnsiText.h"
#include "platform/base/IniProfile.h"
#include "tests/support/OtherUser.h"
#include "tests/support/SharedFolder.h"

#include <QDateTime>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using namespace lumaro::platform;
using lumaro::test::OtherUser;
using lumaro::test::SharedFolder;

namespace {

// Each test gets its own QTemporaryDir, so files never carry over between tests.
class IniProfileTest : public ::testing::Test {
protected:
    QString path() const { return dir.filePath("MSCON.DLL"); }
    // ASSERT_TRUE in this void helper returns only from the helper on failure; the test goes on,
    // but the failure is recorded.
    void writeRaw(const QByteArray &bytes)
    {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // An unopenable or missing file yields an empty array, so a missing file and an empty file
    // compare equal here.
    QByteArray readRaw() const
    {
        QFile f(path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QTemporaryDir dir;
};

// The name is streamed into each failing expectation to tell the table rows apart.
struct ReadCase {
    const char *name;
    QByteArray file;
    QString section, key, expected;
};

}  // namespace

// Each row rewrites the file and reads with default "dflt", so "dflt" means not found, which
// differs from the "empty value" row that expects "".
TEST_F(IniProfileTest, ReadsAsTheProfileFunctionsDo)
{
    // 600 bytes exceed the 499-byte cap, so the expected value is 499 'x'.
    const QByteArray longValue(600, 'x');
    const std::vector<ReadCase> cases = {
        {"plain", "[Main]\r\nconfig=123\r\n", "Main", "config", "123"},
        {"section and key ignore case", "[MAIN]\r\nCONFIG=abc\r\n", "main", "Config", "abc"},
        {"blanks around names and value", "[ Main ]\r\n  config  =  v 1  \r\n", "Main", "config", "v 1"},
        {"double quotes removed", "[Main]\nconfig=\" a b \"\n", "Main", "config", " a b "},
        {"single quotes removed", "[Main]\nconfig='q'\n", "Main", "config", "q"},
        {"unbalanced quote kept", "[Main]\nconfig=\"q\n", "Main", "config", "\"q"},
        {"missing key", "[Main]\nother=1\n", "Main", "config", "dflt"},
        {"missing section", "[COMS]\nconfig=1\n", "Main", "config", "dflt"},
        {"key of another section", "[COMS]\n1=COM1\n[Main]\n", "Main", "1", "dflt"},
        {"first of two equal keys", "[Main]\nk=1\nk=2\n", "Main", "k", "1"},
        {"comment line skipped", "[Main]\n;k=1\nk=2\n", "Main", "k", "2"},
        {"empty value", "[Main]\nconfig=\n", "Main", "config", ""},
        {"value holding '='", "[COMS]\n1=a=b\n", "COMS", "1", "a=b"},
        {"GBK text", QByteArray("[\xD6\xF7]\r\n\xBC\xFC=\xD6\xD0\xCE\xC4\r\n"), QString::fromUtf8("主"),
         QString::fromUtf8("键"), QString::fromUtf8("中文")},
        {"UTF-8 text with BOM", QByteArray("\xEF\xBB\xBF[Main]\nk=") + QString::fromUtf8("中文").toUtf8() + "\n",
         "Main", "k", QString::fromUtf8("中文")},
        {"UTF-8 text without BOM", QByteArray("[Main]\nk=") + QString::fromUtf8("站点").toUtf8() + "\n",
         "Main", "k", QString::fromUtf8("站点")},
        {"long value cut to 499", "[Main]\nk=" + longValue + "\n", "Main", "k", QString(499, 'x')},
    };
    // The file is rewritten in each iteration, so each read must see the new bytes, not an earlier
    // parse.
    for (const auto &c : cases) {
        writeRaw(c.file);
        EXPECT_EQ(readProfileString(path(), c.section, c.key, "dflt"), c.expected) << c.name;
    }
}

TEST_F(IniProfileTest, CutNeverSplitsADoubleByteCharacter)
{
    // 498 ASCII bytes then a two-byte character: it does not fit in 499 bytes.
    writeRaw("[M]\nk=" + QByteArray(498, 'a') + "\xD6\xD0\n");
    // 498 + 2 = 500 bytes would exceed 499, so the whole two-byte character is dropped rather than
    // half of it.
    EXPECT_EQ(readProfileString(path(), "M", "k"), QString(498, 'a'));
}

TEST_F(IniProfileTest, MissingFileReadsDefaults)
{
    // A missing file gives the default: an empty string here and 0 for the integer read.
    EXPECT_EQ(readProfileString(dir.filePath("none.ini"), "Main", "config"), "");
    EXPECT_EQ(readProfileInt(dir.filePath("none.ini"), "COMS", "ListCount"), 0);
}

TEST_F(IniProfileTest, IntegerReadsLeadingNumber)
{
    // "b" checks that leading blanks are skipped and the digits are read up to the first non-digit
    // (12); "c" has no digits and reads 0.
    writeRaw("[COMS]\na=3\nb= 12abc\nc=abc\nd=-4\ne=\n");
    EXPECT_EQ(readProfileInt(path(), "COMS", "a"), 3);
    EXPECT_EQ(readProfileInt(path(), "COMS", "b"), 12);
    EXPECT_EQ(readProfileInt(path(), "COMS", "c"), 0);
    EXPECT_EQ(readProfileInt(path(), "COMS", "d"), -4);
    // A key present with an empty value reads 0, not the default 7; only the missing key falls
    // back to 7.
    EXPECT_EQ(readProfileInt(path(), "COMS", "e", 7), 0);
    EXPECT_EQ(readProfileInt(path(), "COMS", "missing", 7), 7);
}

TEST_F(IniProfileTest, WriteCreatesReplacesAndKeepsTheRest)
{
    // The first write creates the file.
    ASSERT_TRUE(writeProfileString(path(), "COMS", "ListCount", "1"));
    ASSERT_TRUE(writeProfileString(path(), "COMS", "1", "COM1,9600"));
    ASSERT_TRUE(writeProfileString(path(), "Main", "config", "x"));
    // Section and key are matched ignoring case, so this replaces ListCount in place and keeps the
    // stored spellings "[COMS]" and "ListCount".
    ASSERT_TRUE(writeProfileString(path(), "coms", "LISTCOUNT", "2"));
    // The new key goes after the section's last key, ahead of "[Main]"; every written line ends in
    // CRLF.
    ASSERT_TRUE(writeProfileString(path(), "COMS", "2", "COM2,9600"));
    EXPECT_EQ(QString::fromLatin1(readRaw()),
              "[COMS]\r\nListCount=2\r\n1=COM1,9600\r\n2=COM2,9600\r\n[Main]\r\nconfig=x\r\n");
}

TEST_F(IniProfileTest, ChineseRoundTripIsGbkOnDisk)
{
    const QString section = QString::fromUtf8("Maintenance Record");
    const QString key = QString::fromUtf8("一号站");
    const QString value = QString::fromUtf8("是");
    ASSERT_TRUE(writeProfileString(path(), section, key, value));
    EXPECT_EQ(readProfileString(path(), section, key), value);
    // The key is stored as encodeAnsi bytes, not UTF-8, in a file the writer created.
    EXPECT_TRUE(readRaw().contains(encodeAnsi(key)));
    EXPECT_FALSE(readRaw().contains(key.toUtf8()));
}

TEST_F(IniProfileTest, RefusedWritesLeaveTheFileAsItWas)
{
    writeRaw("[Main]\r\nconfig=old\r\n");
    const QByteArray before = readRaw();
    // Rows in order: a value holding a line break that would start a section, a key holding '=', a
    // section holding ']', an empty key, and a character outside the file's encoding.
    EXPECT_FALSE(writeProfileString(path(), "Main", "config", "a\r\n[Main]"));
    EXPECT_FALSE(writeProfileString(path(), "Main", "k=v", "1"));
    EXPECT_FALSE(writeProfileString(path(), "Ma]in", "k", "1"));
    EXPECT_FALSE(writeProfileString(path(), "Main", "", "1"));
    EXPECT_FALSE(writeProfileString(path(), "Main", "k", QString::fromUtf8("\U0001F600")));
    // Every refused write leaves the bytes identical to before.
    EXPECT_EQ(readRaw(), before);
}

TEST_F(IniProfileTest, FailedWriteIsReported)
{
    const QString unreachable = dir.filePath("no-such-folder/MSCON.DLL");
    // The write reports failure and creates neither the missing folder nor the file.
    EXPECT_FALSE(writeProfileString(unreachable, "Main", "config", "new"));
    EXPECT_FALSE(QFileInfo::exists(unreachable));
}

TEST_F(IniProfileTest, WriteReplacesAtomically)
{
    writeRaw("[Main]\r\nconfig=old\r\n");
    // A folder where the file should go cannot be replaced: the write fails whole.
    const QString blocked = dir.filePath("blocked");
    ASSERT_TRUE(QDir(dir.path()).mkpath("blocked"));
    // The target name is taken by a folder, so the write fails.
    EXPECT_FALSE(writeProfileString(blocked, "Main", "config", "new"));
    ASSERT_TRUE(writeProfileString(path(), "Main", "config", "new"));
    EXPECT_EQ(readProfileString(path(), "Main", "config"), "new");
    // QDir::Files excludes the "blocked" folder, so this shows that no temporary files are left
    // next to the target.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"MSCON.DLL"});
}

namespace {

// before and after are exact file bytes, so any change outside the written line fails the row.
struct WriteCase {
    const char *name;
    QByteArray before;
    QString section, key, value;
    QByteArray after;
};

// Wraps literal bytes so the table's UTF-8 byte sequences stay raw QByteArray values.
QByteArray utf8(const char *text)
{
    return QByteArray(text);
}

}  // namespace

TEST_F(IniProfileTest, AWriteChangesOnlyTheBytesOfItsOwnLine)
{
    // 东山 in GBK and in UTF-8; odd spacing, comments, mixed line breaks and a missing
    // last line break must all survive a write elsewhere in the file.
    const QByteArray gbkName("\xB6\xAB\xC9\xBD");
    const QByteArray utf8Name = utf8("\xE4\xB8\x9C\xE5\xB1\xB1");
    const QByteArray bom("\xEF\xBB\xBF");
    // Row 1: the matched line is rewritten as "x=9" with its CRLF, and the other lines and breaks
    // stay byte for byte. Row 2: the new key goes after the section's last non-blank line and is
    // encoded in GBK to match the file. Row 3: a final line without a break gets the file's LF
    // before the new section.
    const std::vector<WriteCase> cases = {
        {"GBK: replace a value", "[A]\r\n  x = 1 \r\n" + gbkName + "=2\n;c\r\n[B]\r\ny=3",
         "A", "X", "9", "[A]\r\nx=9\r\n" + gbkName + "=2\n;c\r\n[B]\r\ny=3"},
        {"GBK: new key after the section's last line", "[A]\r\n" + gbkName + " = 1\r\n\r\n[B]\r\ny=3\r\n",
         "a", "k", QString::fromUtf8("站"), "[A]\r\n" + gbkName + " = 1\r\nk=\xD5\xBE\r\n\r\n[B]\r\ny=3\r\n"},
        {"GBK: new section after a last line without break", "[A]\nx=1", "B", "y", "2",
         "[A]\nx=1\n[B]\ny=2\n"},
        // Found by fuzzing: a new line ending in a lone CR swallowed the empty LF line after it.
        {"lone CR breaks and an empty LF line", "[A]\rx=1\r\n\n[B]\ry=2", "A", "k", "3",
         "[A]\rx=1\r\nk=3\r\n\n[B]\ry=2"},
        {"UTF-8: replace a value", "[A]\r\n" + utf8Name + "=1\r\nx=1\r\n", "A", "x", QString::fromUtf8("水"),
         "[A]\r\n" + utf8Name + "=1\r\nx=" + utf8("\xE6\xB0\xB4") + "\r\n"},
        {"UTF-8 with BOM: new key", bom + "[A]\r\n" + utf8Name + "=1\r\n", "A", "x", "2",
         bom + "[A]\r\n" + utf8Name + "=1\r\nx=2\r\n"},
        {"UTF-8: a value GBK cannot hold", "[A]\r\n" + utf8Name + "=1\r\n", "A", QString::fromUtf8("东山😀"), "1",
         "[A]\r\n" + utf8Name + "=1\r\n" + utf8Name + utf8("\xF0\x9F\x98\x80") + "=1\r\n"},
    };
    // Each row checks the return value, the exact bytes on disk and that the value reads back.
    for (const auto &c : cases) {
        writeRaw(c.before);
        EXPECT_TRUE(writeProfileString(path(), c.section, c.key, c.value)) << c.name;
        EXPECT_EQ(readRaw(), c.after) << c.name;
        EXPECT_EQ(readProfileString(path(), c.section, c.key), c.value) << c.name;
    }
}

TEST_F(IniProfileTest, AValueTheFileCannotHoldIsRefusedInAGbkFile)
{
    // A file holding GBK bytes, so an emoji key cannot be encoded in it.
    writeRaw("[A]\r\n\xB6\xAB\xC9\xBD=1\r\n");
    const QByteArray before = readRaw();
    EXPECT_FALSE(writeProfileString(path(), "A", QString::fromUtf8("东山😀"), "1"));
    EXPECT_EQ(readRaw(), before);
    // The existing key still reads back, which shows the file was left whole.
    EXPECT_EQ(readProfileString(path(), "A", QString::fromUtf8("东山")), "1");
}

TEST_F(IniProfileTest, AChangeByAnotherProgramIsSeenAtOnce)
{
    // Same size, same file, same time stamp: as when two writes fall into one tick of
    // the file clock.
    const QDateTime stamp = QDateTime::currentDateTime().addSecs(10);
    for (int i = 0; i < 4; ++i) {
        const QByteArray value = QByteArray::number(i);
        // Single-digit values keep the file size the same in each round.
        writeRaw("[A]\r\nk=" + value + "\r\n");
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::ReadWrite) && f.setFileTime(stamp, QFileDevice::FileModificationTime));
        f.close();
        // A cache keyed on size and modification time would return the previous digit here.
        ASSERT_EQ(readProfileString(path(), "A", "k"), QString::fromLatin1(value)) << i;
    }
    QFile::remove(path());
    // Once the file is removed, the read gives the default.
    EXPECT_EQ(readProfileString(path(), "A", "k", "gone"), "gone");
}

TEST_F(IniProfileTest, ABatchIsWrittenWholeOrNotAtAll)
{
    writeRaw("[COMS]\r\nListCount=0\r\n[Main]\r\nconfig=x\r\n");
    // ListCount first, then keys 1 to 2000: 2001 writes in one call.
    std::vector<ProfileWrite> batch{{"COMS", "ListCount", "2000"}};
    for (int i = 1; i <= 2000; ++i)
        batch.push_back({"COMS", QString::number(i), QStringLiteral("COM%1,9600").arg(i)});
    ASSERT_TRUE(writeProfileStrings(path(), batch));
    EXPECT_EQ(readProfileInt(path(), "COMS", "ListCount"), 2000);
    EXPECT_EQ(readProfileString(path(), "COMS", "2000"), "COM2000,9600");
    EXPECT_EQ(readProfileString(path(), "Main", "config"), "x");
    // The section name matches ignoring case, and keys come back in file order.
    const QStringList keys = readProfileKeys(path(), "coms");
    ASSERT_EQ(keys.size(), 2001);
    EXPECT_EQ(keys.first(), "ListCount");
    EXPECT_EQ(keys.last(), "2000");

    const QByteArray before = readRaw();
    // The first entry is valid and the second has '=' in its key; the whole batch is refused, so
    // "1" keeps its old value.
    EXPECT_FALSE(writeProfileStrings(path(), {{"COMS", "1", "changed"}, {"COMS", "k=v", "1"}}));
    EXPECT_EQ(readRaw(), before);
    EXPECT_EQ(readProfileString(path(), "COMS", "1"), "COM1,9600");
}

TEST_F(IniProfileTest, APrivateFileIsTheOwnersAloneAndOtherFilesKeepTheirMode)
{
    struct AccessCase {
        const char *name;
        ProfileAccess access;
        std::optional<mode_t> before;  // the file's mode before the write, none when missing
        mode_t after;
    };
    // OwnerOnly always ends at 0600, even narrowing a 0644 file. Usual creates 0644 (0666 less
    // umask 022) and keeps an existing file's 0640.
    const AccessCase cases[] = {
        {"private, created", ProfileAccess::OwnerOnly, std::nullopt, 0600},
        {"private, narrowed", ProfileAccess::OwnerOnly, 0644, 0600},
        {"private, already so", ProfileAccess::OwnerOnly, 0600, 0600},
        {"usual, created", ProfileAccess::Usual, std::nullopt, 0644},
        {"usual, replaced", ProfileAccess::Usual, 0640, 0640},
    };
    // New files as under the usual umask, and the test's own restored however it ends.
    struct UmaskGuard {
        // A fixed umask makes created modes predictable; the destructor restores the old one even
        // when an ASSERT leaves the test early.
        mode_t before = ::umask(022);
        ~UmaskGuard() { ::umask(before); }
    } umaskGuard;
    for (const AccessCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Removal first, so the "created" rows start with no file.
        QFile::remove(path());
        if (c.before) {
            writeRaw("[COMS]\r\nListCount=1\r\n");
            ASSERT_EQ(::chmod(QFile::encodeName(path()).constData(), *c.before), 0);
        }
        ASSERT_TRUE(writeProfileString(path(), "Main", "config", "hash", c.access));
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &st), 0);
        // 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type bits.
        EXPECT_EQ(st.st_mode & 07777, c.after);
        EXPECT_EQ(readProfileString(path(), "Main", "config"), "hash");
        if (c.before) {
            // The existing section survives the write.
            EXPECT_EQ(readProfileString(path(), "COMS", "ListCount"), "1");
        }
    }
}

// The settings file is read at start-up from a program folder that may lie where other
// users can write. What another user put at its name there is not read and never waited
// on: a FIFO (an open for reading would wait for a writer for ever) or a link to a file of
// the user's elsewhere reads as no settings file. The user's own file, or own link, is
// read wherever it lies: in a folder of the user's, in a team folder (2775), in a shared
// folder (1777) the user made.
TEST(IniProfileSharedFolder, OnlyASettingsFileTheLinkRuleAllowsIsReadAndNothingIsWaitedOn)
{
    if (!OtherUser::available())
        GTEST_SKIP() << "playing another user needs root";
    using Place = std::function<bool(const QString &path, const QString &own)>;
    const OtherUser other;
    // The FIFO is made as the other user, so it belongs to them and not to the test's user.
    const Place otherFifo = [&other](const QString &path, const QString &) {
        const QByteArray name = QFile::encodeName(path);
        return other.run([&] { return ::mkfifo(name.constData(), 0666) == 0; });
    };
    // The link is owned by the other user, although it points at the user's own settings.
    const Place otherLink = [&other](const QString &path, const QString &own) {
        const QByteArray name = QFile::encodeName(path);
        const QByteArray target = QFile::encodeName(own);
        return other.run([&] { return ::symlink(target.constData(), name.constData()) == 0; });
    };
    const Place ownFile = [](const QString &path, const QString &own) { return QFile::copy(own, path); };
    const Place ownLink = [](const QString &path, const QString &own) { return QFile::link(own, path); };
    struct Case {
        const char *name;
        mode_t folderMode;
        Place place;
        const char *expected;
    };
    // "none" is the read default, so it means the entry was treated as no settings file.
    const Case cases[] = {
        {"another user's FIFO in a shared folder", 01777, otherFifo, "none"},
        {"another user's link in a shared folder to the user's settings", 01777, otherLink, "none"},
        {"the user's own file in a shared folder the user made", 01777, ownFile, "mine"},
        {"the user's own link in a shared folder", 01777, ownLink, "mine"},
        {"the user's own file in a team folder", 02775, ownFile, "mine"},
        {"the user's own file in the user's folder", 0700, ownFile, "mine"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The user's settings lie in a separate folder, so links from the shared folder point
        // outside it.
        QTemporaryDir elsewhere;
        const QString own = elsewhere.filePath("mine.ini");
        QFile settings(own);
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write("[Main]\r\nName=mine\r\n");
        settings.close();
        SharedFolder folder(c.folderMode);
        ASSERT_TRUE(folder.isValid());
        const QString path = folder.file("MSCON.DLL");
        ASSERT_TRUE(c.place(path, own));

        // The read runs on its own thread, so an open that blocks on a FIFO cannot hang the test
        // beyond the 10-second wait.
        auto read = std::async(std::launch::async, [path] { return readProfileString(path, "Main", "Name", "none"); });
        const bool waited = read.wait_for(std::chrono::seconds(10)) == std::future_status::timeout;
        if (waited) {
            // A writer lets the waiting open go on; closing it then ends the read.
            const int writer = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            read.wait_for(std::chrono::seconds(2));
            if (writer >= 0)
                ::close(writer);
            // Waiting for the read thread to end before the expectations means no thread is left
            // running past this point.
            read.wait();
        }
        EXPECT_FALSE(waited) << "the read waited on what stands at the settings file's name";
        // get() is safe to call here because the read has finished, either within the wait or
        // after the writer was closed.
        EXPECT_EQ(read.get(), QLatin1String(c.expected));
    }
}
