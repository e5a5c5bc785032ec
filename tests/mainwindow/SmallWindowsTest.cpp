/*
 * Tests the main window's small dialogs on a loaded main window: the password-change dialog with
 * its checks, its messages and an unwritable settings file, the about box, and several windows
 * whose buttons do nothing, plus that the menu and toolbar never reach those inert windows.
 * Helpers type text as a keyboard would, make the settings file refuse writes, read the file's
 * bytes, ask the login window whether a password works and collect every text a window shows.
 * Cases within a test run in order and share state: the password set by one case is the old
 * password of the next.
 */
#include "app/core/CoreState.h"
#include "app/core/FrmAbout.h"
#include "app/core/FrmChangePassword.h"
#include "app/core/FrmMDI.h"
#include "app/core/FrmPrintPreview.h"
#include "app/core/FrmPrintSetup.h"
#include "app/core/FrmSystemConfiguration.h"
#include "app/core/Login.h"
#include "app/core/PasswordHash.h"
#include "app/core/ProgramWindows.h"
#include "app/core/Settings.h"
#include "app/core/Startup.h"
#include "app/core/StationTable.h"
#include "app/core/Windows.h"
#include "app/device/FrmDeviceInformation.h"
#include "app/device/FrmDeviceParameter.h"
#include "app/device/FrmRealTimeClock.h"
#include "LoadedMainWindow.h"
#include "tests/support/EventLoop.h"
#include "tests/support/Immutable.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/TempHome.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

using namespace lumaro::core;

namespace {

// Types a text as the keyboard does: plain keys for ASCII, an input-method commit for
// each Chinese character.
void type(QWidget *box, const QString &text)
{
    for (QChar ch : text) {
        // toLatin1 cannot carry a Chinese character, so only ASCII goes through a key click.
        if (ch.unicode() < 0x80) {
            QTest::keyClick(box, ch.toLatin1());
        } else {
            // A commit event inserts the character as an input method would, so the box's own
            // length limit and masking still apply.
            QInputMethodEvent commit;
            commit.setCommitString(QString(ch));
            QApplication::sendEvent(box, &commit);
        }
    }
}

// Makes a settings file refuse every write while it lives, readable all along: its
// folder's mode for an ordinary user, the immutable flag for root (whom modes do not
// stop). ok() is false where neither works.
class UnwritableFile {
public:
    // The folder loses its write bits for every user class; for root the constructor goes on to
    // set the immutable flag on the file itself.
    explicit UnwritableFile(QString file) : m_file(std::move(file)), m_folder(QFileInfo(m_file).absolutePath())
    {
        ::chmod(QFile::encodeName(m_folder).constData(), 0555);
        // An ordinary user is stopped by the folder mode alone, so no flag is set.
        if (::geteuid() != 0)
            return;
        m_immutable = lumaro::test::setImmutable(m_file, true);
    }
    // The flag is cleared only if it was set. The folder always goes back to 0755, whatever its
    // mode was before.
    ~UnwritableFile()
    {
        if (m_immutable)
            lumaro::test::setImmutable(m_file, false);
        ::chmod(QFile::encodeName(m_folder).constData(), 0755);
    }
    // False only for root when the flag could not be set; the test skips in that case.
    bool ok() const { return ::geteuid() != 0 || m_immutable; }

private:
    QString m_file, m_folder;
    // Records whether setting the flag succeeded, so the destructor undoes only what was done.
    bool m_immutable = false;
};

class SmallWindowsTest : public lumaro::test::LoadedMainWindow {
protected:
    // Returns an empty array when the file cannot be opened, so a missing file and an empty one
    // compare alike.
    static QByteArray settingsFile()
    {
        QFile f(IniPath);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Whether the login window lets the administrator in with this password.
    static bool loginAccepts(const QString &password)
    {
        // Set only by the first callback, which the login runs when it lets the user in.
        bool shown = false;
        Login login({[&] { shown = true; }, [] {}});
        // The timer is turned off so that it cannot act on the window during the check.
        login.Timer1->setEnabled(false);
        // Clears any text the box starts with, so the typed password is all it holds.
        login.Text1->clear();
        type(login.Text1, password);
        QTest::mouseClick(login.Command1, Qt::LeftButton);
        // A refused password leaves the flag false; the Login object is destroyed on return.
        return shown;
    }
    static bool sameIcon(const QIcon &a, const QIcon &b)
    {
        // A null first icon never matches. Both icons are compared as 32-pixel images, because
        // QIcon has no equality.
        return !a.isNull() && a.pixmap(32).toImage() == b.pixmap(32).toImage();
    }

};

// With LUMARO_SHOT_DIR set, for a person to look at, the window is saved there.
void saveShot(QWidget *window, const QString &name)
{
    const QString folder = qEnvironmentVariable("LUMARO_SHOT_DIR");
    // Without the variable nothing is saved.
    if (!folder.isEmpty())
        window->grab().save(folder + u'/' + name);
}

// Every text a window shows in its labels, buttons, frames, lists and boxes.
QStringList shownTexts(const QWidget *window)
{
    QStringList texts;
    for (const QLabel *l : window->findChildren<QLabel *>())
        texts << l->text();
    for (const QAbstractButton *b : window->findChildren<QAbstractButton *>())
        texts << b->text();
    for (const QGroupBox *g : window->findChildren<QGroupBox *>())
        texts << g->title();
    for (const QComboBox *c : window->findChildren<QComboBox *>()) {
        // A combo box's current item is listed twice: once as current text and once among its
        // items.
        texts << c->currentText();
        for (int i = 0; i < c->count(); ++i)
            texts << c->itemText(i);
    }
    // The line edit inside an editable combo box is skipped, since its text is already the combo's
    // current text.
    for (const QLineEdit *e : window->findChildren<QLineEdit *>())
        if (!qobject_cast<QComboBox *>(e->parentWidget()))
            texts << e->text();
    // Empty texts are dropped, so blank labels and buttons never have to be listed in a case.
    texts.removeAll(QString());
    return texts;
}

}  // namespace

TEST_F(SmallWindowsTest, PasswordChangeThroughTheDialog)
{
    const QString builtIn = DefaultAdminPassword();
    const QString chosen = QStringLiteral("Abc-新密码1");
    // Declared outside the loop so the file stays unwritable from its case to the end of the test,
    // when the destructor restores it.
    std::unique_ptr<UnwritableFile> readOnly;

    struct Case {
        const char *name;
        QString old, first, second;
        QString message;
        bool closes;
        QString inForce;    // accepted by the login afterwards
        QString refused;    // no longer or never accepted
        bool readOnlyFile = false;
    };
    // The order matters: after "changed", the built-in password is refused as the old one, and the
    // last case must use the chosen password.
    const Case cases[] = {
        {"wrong old password", "123", chosen, chosen, QStringLiteral("错误密码"), false, builtIn, chosen},
        {"new passwords differ", builtIn, chosen, chosen + "x", QStringLiteral("新密码和确认密码不匹配"), false, builtIn, chosen},
        {"empty new password", builtIn, "", "", QStringLiteral("新密码不能为空！"), false, builtIn, ""},
        {"blank at the start", builtIn, " " + chosen, " " + chosen, QStringLiteral("新密码的开头和结尾不能是空格！"), false,
         builtIn, chosen},
        {"blank at the end", builtIn, chosen + " ", chosen + " ", QStringLiteral("新密码的开头和结尾不能是空格！"), false,
         builtIn, chosen},
        {"changed", builtIn, chosen, chosen, QStringLiteral("密码更改成功！"), true, chosen, builtIn},
        {"the old password is now the new one", builtIn, "zzz", "zzz", QStringLiteral("错误密码"), false, chosen, "zzz"},
        {"settings file cannot be written", chosen, "zzz", "zzz",
         QStringLiteral("密码更改失败：设置文件无法写入，原密码仍然有效。"), false, chosen, "zzz", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.readOnlyFile) {
            readOnly = std::make_unique<UnwritableFile>(IniPath);
            // GTEST_SKIP ends the whole test here, not just this case.
            if (!readOnly->ok())
                GTEST_SKIP() << "this file system cannot refuse a file to root";
            // Checks with the settings writer itself that the refusal really happens before the
            // dialog is tried.
            ASSERT_FALSE(PutIniString("Main", "probe", "1")) << "the settings file should refuse writes";
        }
        // Snapshot taken before the dialog opens, to show that a refused change leaves the file
        // byte for byte unchanged.
        const QByteArray before = settingsFile();
        FrmChangePassword dialog(main);
        dialog.show();
        type(dialog.Text1, c.old);
        type(dialog.Text2, c.first);
        type(dialog.Text3, c.second);
        // Cleared just before the click, so only the click's message boxes are compared.
        messages.clear();
        QTest::mouseClick(dialog.Command1, Qt::LeftButton);
        EXPECT_EQ(messages.texts(), QStringList{c.message});
        EXPECT_EQ(dialog.isVisible(), !c.closes);
        // On success the stored value must be a hash, and the new password must not appear in the
        // file in plain text.
        if (c.closes) {
            const QString stored = GetIniString("Main", "config");
            EXPECT_TRUE(IsPasswordHash(stored)) << stored.toStdString();
            EXPECT_FALSE(settingsFile().contains(chosen.toUtf8()));
        } else {
            EXPECT_EQ(settingsFile(), before);
        }
        // Each case checks both ways: the password in force is accepted and the other one is
        // refused.
        EXPECT_TRUE(loginAccepts(c.inForce));
        EXPECT_FALSE(loginAccepts(c.refused));
    }
}

TEST_F(SmallWindowsTest, PasswordBoxesAreMaskedAndTakeAtMost32Characters)
{
    FrmChangePassword dialog(main);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("修改密码"));
    // The tooltip reads "初始密码 " followed by the built-in password.
    EXPECT_EQ(dialog.Label2->toolTip(), QStringLiteral("初始密码 ") + DefaultAdminPassword());
    for (QLineEdit *box : {dialog.Text1, dialog.Text2, dialog.Text3}) {
        // Forty characters are typed; a box keeps only the first 32.
        QTest::keyClicks(box, QString(40, u'7'));
        EXPECT_EQ(box->text(), QString(32, u'7'));
        EXPECT_EQ(box->echoMode(), QLineEdit::Password);
        EXPECT_EQ(box->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, box), u'*');
    }
    saveShot(&dialog, QStringLiteral("password-dialog.png"));
    // Cancel writes nothing.
    QTest::mouseClick(dialog.Command2, Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    // Still empty after the earlier typing, so cancelling created or wrote no settings file.
    EXPECT_TRUE(settingsFile().isEmpty());
    EXPECT_TRUE(messages.texts().isEmpty());
}

TEST_F(SmallWindowsTest, TheMenuOpensPasswordDialogAndAboutBoxModally)
{
    // The menu is set up for the administrator before its items are triggered.
    main->upUsers(kAdministrator);
    for (QAction *item : {main->ChangePassword, main->About}) {
        QString title;
        bool modal = false;
        // Registered before the trigger because the modal window would block it; the callback
        // records the window and closes it so that trigger returns.
        lumaro::test::onNextModal([&](QWidget *window) {
            title = window->windowTitle();
            modal = window->isModal();
            window->close();
        });
        item->trigger();
        // Each window's title must equal the text of the menu item that opens it.
        EXPECT_EQ(title, item->text());
        EXPECT_TRUE(modal);
    }
}

TEST_F(SmallWindowsTest, AboutBoxShowsNameVersionAndDescriptionInABoldChineseFont)
{
    FrmAbout about(main);
    about.show();
    EXPECT_EQ(about.windowTitle(), QStringLiteral("关于"));
    EXPECT_TRUE(sameIcon(about.windowIcon(), main->windowIcon()));
    EXPECT_TRUE(about.findChildren<QAbstractButton *>().isEmpty());
    struct Expected {
        QLabel *label;
        QString text;
        int points;
    };
    // The description contains a run of 107 spaces before its last sentence.
    const QString description = QStringLiteral("    通过该软件可以对光伏太阳能充电控制器一系列产品进行运行数据查看，"
                                               "实时监控、充电、放电参数的读取和查看。") +
                                QString(107, u' ') + QStringLiteral("了解更多信息，请参考用户手册。");
    for (const Expected &e : {Expected{about.Label2, QStringLiteral("Lumaro"), 36},
                              Expected{about.Label1[0], QString(), 18},
                              Expected{about.Label1[1], QStringLiteral("\n\nV1.7"), 18},
                              Expected{about.Label1[2], description, 18}}) {
        SCOPED_TRACE(e.text.left(10).toStdString());
        EXPECT_EQ(e.label->text(), e.text);
        EXPECT_EQ(e.label->font().pointSize(), e.points);
        EXPECT_TRUE(e.label->font().bold());
        // The font actually used draws Chinese characters.
        const QFontMetrics metrics(e.label->font());
        // inFont checks the resolved font, so a bold font without Chinese glyphs fails here.
        for (char16_t ch : {u'通', u'了', u'查'})
            EXPECT_TRUE(metrics.inFont(QChar(ch))) << QFontInfo(e.label->font()).family().toStdString();
    }
    // The picture fills the window behind transparent labels.
    const QImage shot = about.grab().toImage();
    saveShot(&about, QStringLiteral("about-box.png"));
    // A top-left and a bottom-left pixel that differ show that a picture, not a flat background,
    // lies behind the labels.
    EXPECT_NE(shot.pixel(5, 5), shot.pixel(5, shot.height() - 5));
}

TEST_F(SmallWindowsTest, InertWindowsShowTheirControlsAndDoNothing)
{
    struct Case {
        std::function<QDialog *()> make;
        QString caption;
        QStringList texts;
        int maskedBoxes;
    };
    // maskedBoxes counts the password boxes that show '*'; only the print setup window has any,
    // six of them.
    const Case cases[] = {
        {[] { return new FrmSystemConfiguration; }, QStringLiteral("系统配置"),
         {"Time Synchronize", "Interval(s)", "1", "10", "days", "Temperature Unit", QStringLiteral("℃"),
          QStringLiteral("℉"), "Setup", "Setup"},
         0},
        {[] { return new FrmPrintSetup; }, QStringLiteral("打印设置"),
         {"Orientantion", "Orientantion", "All", "All Curves", "Current Curve", "Global List", "Vertical", "Horizontal",
          QStringLiteral("纸张"), QStringLiteral("尺寸"), "A4", "Margin(mm)", "Left", "Right", "Top", "Bottom",
          "Header/Footer", "Header", "Footer", QStringLiteral("打印预览"), QStringLiteral("打印"),
          QStringLiteral("确定"), QStringLiteral("取消")},
         6},
        {[] { return new FrmPrintPreview; }, QStringLiteral("打印预览"), {}, 0},
        {[] { return new lumaro::device::FrmDeviceInformation; }, QStringLiteral("设备信息"),
         {QStringLiteral("选择站点"), QStringLiteral("设备ID"), QStringLiteral("负载测试"), QStringLiteral("开"),
          QStringLiteral("关"), QStringLiteral("恢复出厂设置"), QStringLiteral("清除历史数据")},
         0},
        {[] { return new lumaro::device::FrmDeviceParameter; }, QStringLiteral("设备设置"),
         {QStringLiteral("选择站点"), "Drvice ID", "Back Light", QStringLiteral("（0 - 999s）"), "Deice Over Temp.",
          QStringLiteral("（40 - 100℃）"), "Device Recovery Temp.", QStringLiteral("（30 - 80℃）"),
          "Batt.Over High Temp.", QStringLiteral("（50 - 80℃）"), "Batt.Over Lower Temp.", QStringLiteral("（0 - 40℃）"),
          "Read", "Update"},
         0},
        {[] { return new lumaro::device::FrmRealTimeClock; }, QStringLiteral("实时时钟"),
         {QStringLiteral("选择站点"), QStringLiteral("设备ID"), QStringLiteral("设备时间"), QStringLiteral("读取"),
          QStringLiteral("设置"), QStringLiteral("当地时间"), QStringLiteral("时间同步"), QStringLiteral("天"),
          QStringLiteral("手册")},
         0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.caption.toStdString());
        std::unique_ptr<QDialog> window(c.make());
        window->show();
        EXPECT_EQ(window->windowTitle(), c.caption);
        EXPECT_TRUE(sameIcon(window->windowIcon(), main->windowIcon()));
        QStringList shown = shownTexts(window.get());
        // removeOne means a text listed twice must appear twice. Texts the window shows beyond the
        // list are allowed.
        for (const QString &text : c.texts) {
            EXPECT_TRUE(shown.removeOne(text)) << text.toStdString();
        }
        int masked = 0;
        for (const QLineEdit *box : window->findChildren<QLineEdit *>())
            masked += box->echoMode() == QLineEdit::Password &&
                      box->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, box) == u'*';
        EXPECT_EQ(masked, c.maskedBoxes);
        // No button does anything: the window stays, nothing is said.
        for (QAbstractButton *button : window->findChildren<QAbstractButton *>())
            QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(messages.texts().isEmpty());
    }
}

TEST_F(SmallWindowsTest, TheClockWindowShowsTheLocalTimeOfItsOpening)
{
    // One second of slack on either side of the construction.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    lumaro::device::FrmRealTimeClock clock;
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);
    const QString shown = clock.TextLocalTime->text();
    ASSERT_EQ(shown.size(), 19);
    const QDateTime read = QDateTime::fromString(shown, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    ASSERT_TRUE(read.isValid()) << shown.toStdString();
    // The shown text has whole seconds, so the lower bound drops its milliseconds. For example,
    // 12:00:05.700 becomes 12:00:05.000.
    EXPECT_GE(read, before.addMSecs(-before.time().msec()));
    EXPECT_LE(read, after);
    // After more than a second the text is unchanged: it shows the moment of opening, not a
    // running clock.
    lumaro::test::spin(1100);
    EXPECT_EQ(clock.TextLocalTime->text(), shown);
}

TEST_F(SmallWindowsTest, NoInertWindowIsReachable)
{
    // The same checks hold for both the administrator and the guest menus.
    for (const QString &user : {kAdministrator, kGuest}) {
        main->upUsers(user);
        for (QAction *hidden : {main->PrintSetup, main->PrintPreview, main->DeviceParameter, main->SystemConfiguration,
                                main->DeviceInformation}) {
            EXPECT_FALSE(hidden->isVisible()) << hidden->text().toStdString();
            // A hidden item's shortcut would still reach it.
            EXPECT_TRUE(hidden->shortcut().isEmpty());
        }
        // The clock item stays in the menu but is disabled.
        EXPECT_TRUE(main->RealTimeClock->isVisible());
        EXPECT_FALSE(main->RealTimeClock->isEnabled());
    }
    // None of the toolbar's buttons may carry the caption of an inert window as its tooltip.
    for (QAction *button : main->Toolbar1->actions())
        EXPECT_FALSE(QStringList({"系统配置", "打印设置", "打印预览", "设备信息", "设备设置", "实时时钟"})
                         .contains(button->toolTip()));
}
