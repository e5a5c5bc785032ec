#include "app/core/CoreState.h"
#include "app/core/PasswordHash.h"
#include "app/core/Settings.h"
#include "tests/support/TempHome.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace lumaro::core;

namespace {

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override { IniPath = home.file("MSCON.DLL"); }
    void TearDown() override { IniPath.clear(); }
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
    EXPECT_EQ(ReadAdminPassword(), "258036");
    EXPECT_TRUE(DefaultAdminPasswordInForce());
    EXPECT_EQ(GetIniInt("COMS", "ListCount"), 0);
    EXPECT_EQ(GetIniString("COMS", "1"), "");
    EXPECT_TRUE(CheckAdminPassword("258036"));
    EXPECT_FALSE(CheckAdminPassword(""));
}

TEST_F(SettingsTest, EmptyPasswordValueMeansTheDefault)
{
    write("[Main]\r\nconfig=\r\n");
    EXPECT_EQ(ReadAdminPassword(), "258036");
    EXPECT_TRUE(CheckAdminPassword("258036"));
}

TEST_F(SettingsTest, PortListReadsOnlyUpToListCount)
{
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
    EXPECT_EQ(GetIniString("coms", "listcount"), "2");
    const QString other = home.file("param.txt");
    ASSERT_TRUE(PutIniStringToFile(QString::fromUtf8("配置"), "Key", "1.5", other));
    EXPECT_EQ(GetIniStringFromFile(QString::fromUtf8("配置"), "key", other), "1.5");
    EXPECT_EQ(GetIniString(QString::fromUtf8("配置"), "Key"), "");
}

TEST_F(SettingsTest, NulCharactersAndLongValues)
{
    write("[Main]\r\nk=" + QByteArray(600, 'v') + "\r\n");
    EXPECT_EQ(GetIniString("Main", "k"), QString(499, 'v'));
}

TEST_F(SettingsTest, AdministratorPasswordIsStoredHashed)
{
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

TEST_F(SettingsTest, LegacyPlainPasswordStillAccepted)
{
    write("[Main]\r\nconfig=1234\r\n");
    EXPECT_TRUE(StoredAdminPasswordIsLegacy());
    EXPECT_TRUE(CheckAdminPassword("1234"));
    EXPECT_FALSE(CheckAdminPassword("258036"));
}

TEST(PasswordHash, SaltedAndSelfDescribing)
{
    const QString a = HashPassword("pw");
    const QString b = HashPassword("pw");
    EXPECT_NE(a, b);
    EXPECT_TRUE(a.startsWith("pbkdf2-sha256$"));
    EXPECT_TRUE(VerifyPasswordHash("pw", a));
    EXPECT_TRUE(VerifyPasswordHash("pw", b));
    EXPECT_TRUE(VerifyPasswordHash(QString::fromUtf8("密码"), HashPassword(QString::fromUtf8("密码"))));
    for (const QString &bad : {QString("pbkdf2-sha256$0$AAAA$AAAA"), QString("pbkdf2-sha256$1$$"),
                               QString("md5$1$a$b"), QString("pw"), QString(a).replace(a.size() - 3, 1, "#")})
        EXPECT_FALSE(VerifyPasswordHash("pw", bad)) << bad.toStdString();
}
