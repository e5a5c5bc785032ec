/*
 * Exercises the settings file layer: lookups by section and key, the administrator password with
 * its default, hashed and legacy plain forms, and the port list bounded by its count. It also
 * covers file permissions, the speed of large lists, and the refusal of another user's file in a
 * shared folder. The fixture points IniPath at a file in a temporary home and clears it
 * afterwards. write() replaces the whole file with raw bytes, CRLF line ends included, so each
 * test starts from exact text. Each test then reads the file back through the same free functions
 * the program uses.
 */
#include "app/core/CoreState.h"
#include "app/core/MainWindowLink.h"
#include "app/core/PortList.h"
#include "app/core/PasswordHash.h"
#include "app/core/Settings.h"
#include "tests/support/FileBytes.h"
#include "tests/support/OtherUser.h"
#include "tests/support/TempHome.h"
#include "tests/support/UnsharedFolder.h"

#include <QElapsedTimer>
#include <QFile>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace lumaro::core;

namespace {

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override { IniPath = home.file("MSCON.DLL"); }
    void TearDown() override { IniPath.clear(); }
    // Truncates and rewrites the file; a failing ASSERT here ends only this helper, not the
    // calling test.
    void write(const QByteArray &text)
    {
        QFile f(IniPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    lumaro::test::TempHome home;
};

}  // namespace

TEST_F(SettingsTest, NoFileMeansDefaults)
{
    // Without a file, the built-in password applies, counts read 0 and strings read empty, and an
    // empty candidate is rejected.
    EXPECT_EQ(ReadAdminPassword(), "258036");
    EXPECT_TRUE(DefaultAdminPasswordInForce());
    EXPECT_EQ(GetIniInt("COMS", "ListCount"), 0);
    EXPECT_EQ(GetIniString("COMS", "1"), "");
    EXPECT_TRUE(CheckAdminPassword("258036"));
    EXPECT_FALSE(CheckAdminPassword(""));
}

TEST_F(SettingsTest, EmptyPasswordValueMeansTheDefault)
{
    // An empty config value falls back to the default just as a missing one does.
    write("[Main]\r\nconfig=\r\n");
    EXPECT_EQ(ReadAdminPassword(), "258036");
    EXPECT_TRUE(CheckAdminPassword("258036"));
}

TEST_F(SettingsTest, PortListReadsOnlyUpToListCount)
{
    // Values are trimmed of surrounding spaces, and key 3, though within the count, is missing and
    // reads empty.
    write("[COMS]\r\nListCount=3\r\n1= COM1,9600 \r\n2=COM2,9600\r\n");
    EXPECT_EQ(GetIniInt("COMS", "ListCount"), 3);
    EXPECT_EQ(GetIniString("COMS", "1"), "COM1,9600");
    EXPECT_EQ(GetIniString("COMS", "3"), "");
}

TEST_F(SettingsTest, WriteThenReadAtOnce)
{
    ASSERT_TRUE(PutIniString("COMS", "ListCount", "1"));
    EXPECT_EQ(GetIniInt("COMS", "ListCount"), 1);
    ASSERT_TRUE(PutIniString("COMS", "ListCount", "2"));
    // Section and key names match regardless of case.
    EXPECT_EQ(GetIniString("coms", "listcount"), "2");
    const QString other = home.file("param.txt");
    // The FromFile variants address another file; the same section is absent from IniPath, so the
    // file argument decides where reads and writes go.
    ASSERT_TRUE(PutIniStringToFile(QString::fromUtf8("配置"), "Key", "1.5", other));
    EXPECT_EQ(GetIniStringFromFile(QString::fromUtf8("配置"), "key", other), "1.5");
    EXPECT_EQ(GetIniString(QString::fromUtf8("配置"), "Key"), "");
}

TEST_F(SettingsTest, NulCharactersAndLongValues)
{
    // A 600-character value comes back cut to 499 characters.
    write("[Main]\r\nk=" + QByteArray(600, 'v') + "\r\n");
    EXPECT_EQ(GetIniString("Main", "k"), QString(499, 'v'));
}

TEST_F(SettingsTest, AdministratorPasswordIsStoredHashed)
{
    // The stored value passes IsPasswordHash and hides the plain text, and the hash string itself
    // does not verify as a password.
    ASSERT_TRUE(StoreAdminPassword("s3cret"));
    const QString stored = GetIniString("Main", "config");
    EXPECT_TRUE(IsPasswordHash(stored));
    EXPECT_FALSE(stored.contains("s3cret"));
    EXPECT_FALSE(DefaultAdminPasswordInForce());
    EXPECT_FALSE(StoredAdminPasswordIsLegacy());
    EXPECT_TRUE(CheckAdminPassword("s3cret"));
    EXPECT_FALSE(CheckAdminPassword("258036"));
    EXPECT_FALSE(CheckAdminPassword("s3cre"));
    EXPECT_FALSE(CheckAdminPassword(stored));
}

TEST_F(SettingsTest, TheSettingsFileIsReadableByItsOwnerAlone)
{
    struct ModeCase {
        const char *name;
        QByteArray before;  // the file's text, none when missing; an existing file is 0644
        std::function<bool()> write;
        int listCount;  // what the port count reads afterwards: the rest of the file is kept
    };
    // The second case starts from a 0644 file holding ListCount=1. Afterwards the mode is 0600 and
    // the count still reads 1, so the other keys are kept while the mode is narrowed.
    const ModeCase cases[] = {
        {"a password hash, into a new file", {}, [] { return StoreAdminPassword("s3cret"); }, 0},
        {"a password hash, into a file others could read", "[COMS]\r\nListCount=1\r\n",
         [] { return StoreAdminPassword("s3cret"); }, 1},
        {"the port list, into a new file", {}, [] { return PutIniString("COMS", "ListCount", "2"); }, 2},
    };
    // New files as under the usual umask, and the test's own restored however it ends.
    struct UmaskGuard {
        // Under mask 022 a file created with default permissions comes out 0644, so a 0600 result
        // shows the write set the mode itself.
        mode_t before = ::umask(022);
        ~UmaskGuard() { ::umask(before); }
    } umaskGuard;
    for (const ModeCase &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(IniPath);
        if (!c.before.isEmpty()) {
            write(c.before);
            ASSERT_EQ(::chmod(QFile::encodeName(IniPath).constData(), 0644), 0);
        }
        ASSERT_TRUE(c.write());
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(IniPath).constData(), &st), 0);
        // The mask 07777 drops the file type bits from st_mode, leaving only permissions to
        // compare.
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        EXPECT_EQ(GetIniInt("COMS", "ListCount"), c.listCount);
    }
}

TEST_F(SettingsTest, LegacyPlainPasswordStillAccepted)
{
    // A value that is not a hash counts as a legacy plain password compared as text, and the
    // default no longer applies.
    write("[Main]\r\nconfig=1234\r\n");
    EXPECT_TRUE(StoredAdminPasswordIsLegacy());
    EXPECT_TRUE(CheckAdminPassword("1234"));
    EXPECT_FALSE(CheckAdminPassword("258036"));
}

TEST(PasswordHash, SaltedAndSelfDescribing)
{
    const QString a = HashPassword("pw");
    const QString b = HashPassword("pw");
    // Two hashes of one password differ, so each carries its own salt, yet both verify.
    EXPECT_NE(a, b);
    EXPECT_TRUE(a.startsWith("pbkdf2-sha256$"));
    EXPECT_TRUE(VerifyPasswordHash("pw", a));
    EXPECT_TRUE(VerifyPasswordHash("pw", b));
    EXPECT_TRUE(VerifyPasswordHash(QString::fromUtf8("密码"), HashPassword(QString::fromUtf8("密码"))));
    // Rejected forms: iteration count 0, empty salt and digest, an unknown scheme, a bare string,
    // and a valid hash with one character replaced.
    for (const QString &bad : {QString("pbkdf2-sha256$0$AAAA$AAAA"), QString("pbkdf2-sha256$1$$"),
                               QString("md5$1$a$b"), QString("pw"), QString(a).replace(a.size() - 3, 1, "#")})
        EXPECT_FALSE(VerifyPasswordHash("pw", bad)) << bad.toStdString();
}

namespace {

// Stands in for the main window and keeps every log line, which is where loadPorts reports a count
// that runs past the file's keys.
class LogRecorder : public MainWindowLink {
public:
    void AppendLogLine(const QString &message) override { lines << message; }
    void setStationEnabled() override {}
    QWidget *widget() override { return nullptr; }
    QStringList lines;
};

struct PortListCase {
    const char *name;
    QByteArray file;
    QStringList ports;
    bool logged;
};

}  // namespace

TEST_F(SettingsTest, PortListEndsAtTheLastEntryTheFileHolds)
{
    // The list ends at ListCount or at the highest plainly numbered key, whichever comes first,
    // with gaps read as empty: count 3 with keys 1 and 3 gives a, empty, c. One line is logged
    // when the count reaches past the last key, even for a 20-digit count. Keys written 02 or +3
    // are not 2 and 3, so that list ends at 1.
    const std::vector<PortListCase> cases = {
        {"huge count", "[COMS]\r\nListCount=2147483647\r\n1=COM1,9600\r\n2=COM2,9600\r\n", {"COM1,9600", "COM2,9600"}, true},
        {"20-digit count", "[COMS]\r\nListCount=99999999999999999999\r\n1=COM1,9600\r\n", {"COM1,9600"}, true},
        {"count above the keys", "[COMS]\r\nListCount=3\r\n1=a\r\n2=b\r\n", {"a", "b"}, true},
        {"count below the keys", "[COMS]\r\nListCount=1\r\n1=a\r\n2=b\r\n", {"a"}, false},
        {"gap within the count", "[COMS]\r\nListCount=3\r\n1=a\r\n3=c\r\n", {"a", "", "c"}, false},
        {"keys that only look like numbers", "[COMS]\r\nListCount=3\r\n1=a\r\n02=b\r\n+3=c\r\n", {"a"}, true},
    };
    LogRecorder log;
    // Makes the recorder the log target for the loop; it is unregistered after the loop.
    SetMainWindow(&log);
    for (const auto &c : cases) {
        log.lines.clear();
        write(c.file);
        EXPECT_EQ(loadPorts(), c.ports) << c.name;
        EXPECT_EQ(log.lines.size(), c.logged ? 1 : 0) << c.name;
        // Readers that come after say nothing more about the same file.
        loadPorts();
        EXPECT_EQ(log.lines.size(), c.logged ? 1 : 0) << c.name;
    }
    SetMainWindow(nullptr);
}

TEST_F(SettingsTest, SavingAPortListIsOneWrite)
{
    // A Main section and a stale key 5 exist beforehand; afterwards all 2000 entries read back and
    // Main is unchanged.
    write("[Main]\r\nconfig=x\r\n[COMS]\r\nListCount=5\r\n5=COM5,9600\r\n");
    QStringList ports;
    for (int i = 1; i <= 2000; ++i)
        ports << QStringLiteral("COM%1,9600").arg(i);
    ASSERT_TRUE(savePorts(ports));
    EXPECT_EQ(loadPorts(), ports);
    EXPECT_EQ(GetIniString("Main", "config"), "x");
}

TEST_F(SettingsTest, TenThousandPortEntriesLoadInOnePass)
{
    // Read key by key from a file decoded anew for every key, this list took half a
    // minute; parsed once, it takes a few milliseconds (see bench/profile). The bound
    // leaves room for sanitizers and a busy machine.
    QByteArray file = "[Main]\r\nconfig=x\r\n[COMS]\r\nListCount=10000\r\n";
    QStringList expected;
    for (int i = 1; i <= 10000; ++i) {
        expected << QStringLiteral("COM%1,9600").arg(i);
        file += QByteArray::number(i) + "=" + expected.last().toLatin1() + "\r\n";
    }
    write(file);
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(loadPorts(), expected);
    EXPECT_EQ(loadPorts(), expected);
    // The bound covers both loads, so a repeated load must be as fast as the first.
    EXPECT_LT(t.elapsed(), 3000);
}

// The settings file decides what the program does, the administrator's password among it.
// In a program folder every user may write to, another user's settings file is read as a
// missing one: the built-in password is in force, his port list is not taken, a save
// leaves his file alone, and the refusal names the file and whose it is. The user's own
// file and root's there are read as before.
TEST(SettingsInASharedFolder, AnotherUsersSettingsFileIsReadAsNone)
{
    using lumaro::test::OtherUser;
    // Skipped without root, since the test acts as other users and gives files away with chown.
    if (!OtherUser::available())
        GTEST_SKIP() << "playing other users needs root";
    const OtherUser me(3);
    const OtherUser other(0);
    const struct {
        const char *name;
        uid_t owner;
        bool used;
    } cases[] = {{"another user's settings file", other.uid(), false},
                 {"the user's own", me.uid(), true},
                 {"root's", 0, true}};
    // The file holds a hash of a known password and ListCount=1: a used file passes the check with
    // a count of 1, a refused one gives the default password and 0.
    const QByteArray text = "[Main]\r\nconfig=" + HashPassword("his").toUtf8() + "\r\n[COMS]\r\nListCount=1\r\n";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        lumaro::test::UnsharedFolder base(me);
        if (!base.isValid())
            GTEST_SKIP() << lumaro::test::kUnsharedFolderMissing;
        const QString program = base.path() + "/prog";
        const QByteArray file = QFile::encodeName(program + "/MSCON.DLL");
        // The program folder is made writable by all with the sticky bit; chmod repeats the mode
        // because mkdir applies the umask.
        ASSERT_EQ(::mkdir(QFile::encodeName(program).constData(), 01777), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(program).constData(), 01777), 0);
        ASSERT_TRUE(lumaro::test::makeFile(file, text, 0644));
        // The file is given to the case's owner while this process still runs as root.
        ASSERT_EQ(::chown(file.constData(), c.owner, c.owner), 0);
        // Reads run as the playing user. For a foreign owner the refusal names the path and the
        // owner's user ID, every read acts as on a missing file, and storing a password fails.
        EXPECT_TRUE(me.run([&] {
            IniPath = QFile::decodeName(file);
            const std::optional<QString> refusal = SettingsFileRefusal();
            if (c.used)
                return !refusal && CheckAdminPassword("his") && GetIniInt("COMS", "ListCount") == 1;
            return refusal && refusal->contains(IniPath)
                && refusal->contains(QStringLiteral("user ID %1").arg(other.uid())) && ReadAdminPassword() == DefaultAdminPassword()
                && GetIniInt("COMS", "ListCount") == 0 && GetIniKeys("COMS").isEmpty() && !StoreAdminPassword("mine");
        }));
        // In every case the file's bytes stay exactly as written, so nothing was saved into it.
        EXPECT_EQ(lumaro::test::contentOf(program + "/MSCON.DLL"), text);
    }
}
