/*
 * Tests the login window: password checks for each user and each kind of stored value, upgrading a
 * plain stored value to its hash, the timed automatic login while no password is stored, keyboard
 * shortcuts, and what Cancel does before and after the main window exists. The fixture points the
 * settings file at a temporary home, shortens the timer with LUMARO_TIME_SCALE, clears the shared
 * CurrentUser and LoggedInFlag globals, and records the texts of shown messages. Each Login gets
 * callbacks that count showings of the main window and ends of the program, so tests read the
 * outcome from mainShown and ended.
 */
#include "app/core/CoreState.h"
#include "app/core/Login.h"
#include "app/core/PasswordHash.h"
#include "app/core/Settings.h"
#include "app/core/Startup.h"
#include "tests/support/EventLoop.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/TempHome.h"

#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace lumaro::core;
using lumaro::test::waitUntil;

namespace {

class LoginTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv("LUMARO_TIME_SCALE", "0.05");  // the five seconds become 250 ms
        IniPath = home.file("MSCON.DLL");
        CurrentUser.clear();
        LoggedInFlag.clear();
    }
    void TearDown() override
    {
        qunsetenv("LUMARO_TIME_SCALE");
        // login is a QPointer, so if the window already closed itself this deletes null.
        delete login;
        LoggedInFlag.clear();
    }
    Login *open()
    {
        login = new Login({[this] { ++mainShown; }, [this] { ++ended; }});
        login->show();
        return login;
    }
    lumaro::test::TempHome home;
    lumaro::test::MessageRecorder messages;
    QPointer<Login> login;
    int mainShown = 0;
    int ended = 0;
};

const QString kWrong = QString::fromUtf8("密码错误，请重新输入！");
const QString kEmpty = QString::fromUtf8("密码不能为空！");

}  // namespace

TEST_F(LoginTest, PasswordChecksAsTheUserTypes)
{
    struct Case {
        const char *name;
        QString stored;  // "" = none; "hash:x" = hash of x
        QString user;
        QString typed;
        bool loggedIn;
        QString message;
    };
    const Case cases[] = {
        {"default password", "", "administrator", "258036", true, ""},
        {"default, wrong", "", "administrator", "258037", false, kWrong},
        {"default, empty", "", "administrator", "", false, kEmpty},
        {"stored hash", "hash:abc", "administrator", "abc", true, ""},
        {"stored hash, default typed", "hash:abc", "administrator", "258036", false, kWrong},
        {"stored hash, case counts", "hash:abc", "administrator", "ABC", false, kWrong},
        {"stored hash, blanks count", "hash:abc", "administrator", " abc", false, kWrong},
        {"legacy plain value", "plain", "administrator", "plain", true, ""},
        {"legacy, wrong", "plain", "administrator", "plainx", false, kWrong},
        {"guest needs none", "hash:abc", "guest", "", true, ""},
        {"guest ignores a wrong one", "hash:abc", "guest", "zzz", true, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(IniPath);
        // A value is written to Main/config, hashed for hash: rows and raw for legacy rows;
        // nothing is written for the empty row, where the built-in default applies.
        if (c.stored.startsWith("hash:")) {
            ASSERT_TRUE(PutIniString("Main", "config", HashPassword(c.stored.mid(5))));
        } else if (!c.stored.isEmpty()) {
            ASSERT_TRUE(PutIniString("Main", "config", c.stored));
        }
        mainShown = 0;
        messages.clear();
        CurrentUser.clear();
        open();
        login->Combo1->setCurrentText(c.user);
        login->Text1->setText(c.typed);
        // Calling the click handler directly checks the password synchronously, so the counters
        // can be read at once.
        login->Command1Click();
        EXPECT_EQ(mainShown, c.loggedIn ? 1 : 0);
        EXPECT_EQ(CurrentUser, c.loggedIn ? c.user : QString());
        EXPECT_EQ(messages.texts(), c.message.isEmpty() ? QStringList() : QStringList{c.message});
        // A refused password keeps the window open with the typed text in place; a successful one
        // closes the window, which the QPointer then shows as null.
        if (!c.loggedIn) {
            EXPECT_TRUE(login->isVisible());
            EXPECT_EQ(login->Text1->text(), c.typed);
        } else {
            EXPECT_TRUE(waitUntil([&] { return login.isNull(); }, 1000)) << "closed for good";
        }
        delete login;
    }
}

TEST_F(LoginTest, LegacyPlainValueIsReplacedByItsHash)
{
    ASSERT_TRUE(PutIniString("Main", "config", "old"));
    open();
    login->Text1->setText("old");
    login->Command1Click();
    ASSERT_EQ(mainShown, 1);
    const QString stored = GetIniString("Main", "config");
    // A login with a legacy plain value rewrites it as a hash that still accepts the same
    // password.
    EXPECT_TRUE(IsPasswordHash(stored));
    EXPECT_TRUE(CheckAdminPassword("old"));
}

TEST_F(LoginTest, AutomaticLoginWhileTheDefaultIsInForce)
{
    open();
    EXPECT_EQ(login->Text1->text(), "258036");
    EXPECT_TRUE(login->Timer1->isEnabled());
    // Changing the text in code leaves the timer running; only touching the list or clicking the
    // box stops it, as the next tests show.
    login->Text1->setText("typed, not clicked");  // typing leaves the timer running
    ASSERT_TRUE(waitUntil([&] { return mainShown == 1; }, 3000));
    EXPECT_EQ(CurrentUser, "administrator");
}

TEST_F(LoginTest, NoAutomaticLoginOnceAPasswordIsStored)
{
    ASSERT_TRUE(StoreAdminPassword("secret"));
    open();
    EXPECT_TRUE(login->Text1->text().isEmpty());
    EXPECT_FALSE(login->Timer1->isEnabled());
    // spin waits longer than the scaled five seconds, so a timer left running would have fired by
    // now.
    lumaro::test::spin(600);
    EXPECT_EQ(mainShown, 0);
}

TEST_F(LoginTest, TouchingTheListOrClickingThePasswordStopsTheTimer)
{
    open();
    login->Combo1->setCurrentText("guest");
    EXPECT_FALSE(login->Timer1->isEnabled());
    delete login;
    open();
    QTest::mouseClick(login->Text1, Qt::LeftButton);
    EXPECT_FALSE(login->Timer1->isEnabled());
    lumaro::test::spin(600);
    EXPECT_EQ(mainShown, 0);
}

TEST_F(LoginTest, EnterLogsInAndEscCancels)
{
    open();
    login->activateWindow();
    // Enter presses the login button with the default password already filled in, which logs in;
    // Esc acts as Cancel.
    QTest::keyClick(login->Text1, Qt::Key_Return);
    EXPECT_EQ(mainShown, 1);
    open();
    QTest::keyClick(login, Qt::Key_Escape);
    EXPECT_EQ(ended, 1);
}

TEST_F(LoginTest, CancelBeforeTheMainWindowEndsTheProgram)
{
    open();
    login->Command2Click();
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(mainShown, 0);
}

TEST_F(LoginTest, CancelDuringAUserSwitchOnlyHides)
{
    // A set LoggedInFlag marks a user switch, so Cancel only hides the window and keeps the typed
    // text and the current user, with the timer stopped.
    LoggedInFlag = "1";
    CurrentUser = "guest";
    open();
    login->Text1->setText("partial");
    login->Command2Click();
    EXPECT_EQ(ended, 0);
    EXPECT_FALSE(login->isVisible());
    ASSERT_FALSE(login.isNull());
    EXPECT_EQ(login->Text1->text(), "partial");
    EXPECT_EQ(CurrentUser, "guest");
    EXPECT_FALSE(login->Timer1->isEnabled());
}

TEST_F(LoginTest, RendersItsChineseTexts)
{
    open();
    login->resize(320, 160);
    // Grabbing the whole window first checks that it renders at all at this size.
    const QImage shot = login->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    // Count distinct colours inside the button that carries "登录": text makes more than a flat fill.
    const QImage button = login->Command1->grab().toImage();
    QSet<QRgb> colours;
    for (int y = 0; y < button.height(); ++y)
        for (int x = 0; x < button.width(); ++x)
            colours.insert(button.pixel(x, y));
    EXPECT_GT(colours.size(), 4);
    EXPECT_EQ(login->windowTitle(), QString::fromUtf8("登录"));
    EXPECT_EQ(login->Command2->text(), QString::fromUtf8("取消"));
}
