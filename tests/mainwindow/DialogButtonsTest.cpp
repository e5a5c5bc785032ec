// Which button Return presses in every window with buttons: the one the window makes its
// default button, and in a window without one none at all, from whichever box has the
// focus. Qt would make every button of a dialog an automatic default and press the
// first one.
#include "app/core/FrmAddStation.h"
#include "app/core/FrmChangePassword.h"
#include "app/core/FrmMDI.h"
#include "app/core/FrmPortConfiguration.h"
#include "app/core/FrmPrintSetup.h"
#include "app/core/FrmSystemConfiguration.h"
#include "app/core/Login.h"
#include "app/core/Windows.h"
#include "app/device/FrmControlParameter.h"
#include "app/device/FrmDeviceIDSetting.h"
#include "app/device/FrmDeviceInformation.h"
#include "app/device/FrmDeviceParameter.h"
#include "app/device/FrmFactoryOperation.h"
#include "app/device/FrmGeneralGLoadConfiguration.h"
#include "app/device/FrmRealTimeClock.h"
#include "app/history/FrmHlstoryMonitoring.h"
#include "app/history/FrmMaintenanceRecord.h"
#include "app/monitoring/FrmMonitoring1.h"
#include "app/monitoring/FrmRealTimeMonitoring.h"
#include "LoadedMainWindow.h"
#include "XSession.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <utility>
#include <vector>

using namespace lumaro::core;

namespace {

// A window as the program builds it; `owned` holds it when the program would make it
// anew for each opening.
struct BuiltWindow {
    QWidget *window = nullptr;
    std::unique_ptr<QWidget> owned;
};

struct ButtonsCase {
    const char *window;
    std::function<BuiltWindow(FrmMDI *main)> build;
    // Every button's caption, and the one that is the default button ("" for none).
    std::vector<const char *> buttons;
    const char *defaultButton;
};

template <class T>
BuiltWindow programWindow(FrmMDI *)
{
    return {Windows::get<T>(), nullptr};
}

template <class T>
BuiltWindow ownWindow(FrmMDI *main)
{
    auto window = std::make_unique<T>(main);
    QWidget *shown = window.get();
    return {shown, std::move(window)};
}

const ButtonsCase kCases[] = {
    {"Login", [](FrmMDI *) {
         auto login = std::make_unique<Login>(Login::Actions{[] {}, [] {}});
         login->Timer1->setEnabled(false);
         QWidget *shown = login.get();
         return BuiltWindow{shown, std::move(login)};
     },
     {"登录", "取消"}, "登录"},
    {"FrmChangePassword", ownWindow<FrmChangePassword>, {"确定", "取消"}, "确定"},
    {"FrmAddStation", ownWindow<FrmAddStation>, {"删除", "更新", "添加", "取消"}, "添加"},
    {"FrmPortConfiguration", [](FrmMDI *main) {
         auto dialog = std::make_unique<FrmPortConfiguration>([](int) { return false; }, main);
         QWidget *shown = dialog.get();
         return BuiltWindow{shown, std::move(dialog)};
     },
     {"添加", "删除", "确定", "取消"}, "确定"},
    {"FrmSystemConfiguration", ownWindow<FrmSystemConfiguration>, {"Setup", "Setup"}, ""},
    {"FrmPrintSetup", ownWindow<FrmPrintSetup>, {"打印预览", "打印", "确定", "取消"}, ""},
    {"FrmControlParameter", programWindow<lumaro::device::FrmControlParameter>,
     {"读取", "设置", "恢复默认值", "导出设置", "导入设置"}, ""},
    {"FrmGeneralGLoadConfiguration", programWindow<lumaro::device::FrmGeneralGLoadConfiguration>, {"读取", "设置"}, ""},
    {"FrmDeviceIDSetting", ownWindow<lumaro::device::FrmDeviceIDSetting>, {"读取设备ID", "设置设备ID"}, ""},
    {"FrmFactoryOperation", programWindow<lumaro::device::FrmFactoryOperation>,
     {"恢复出厂设置", "清除历史数据", "RS485用于通讯模式", "RS485用于并机模式", "系统重启"}, ""},
    {"FrmDeviceInformation", ownWindow<lumaro::device::FrmDeviceInformation>, {"开", "关", "恢复出厂设置", "清除历史数据"}, ""},
    {"FrmDeviceParameter", ownWindow<lumaro::device::FrmDeviceParameter>, {"Read", "Update"}, ""},
    {"FrmRealTimeClock", ownWindow<lumaro::device::FrmRealTimeClock>, {"读取", "设置", "手册"}, ""},
    {"FrmMaintenanceRecord", programWindow<lumaro::history::FrmMaintenanceRecord>, {"浏览", "确定", "取消"}, "确定"},
    {"FrmRealTimeMonitoring", programWindow<lumaro::monitoring::FrmRealTimeMonitoring>, {"开始监控", "停止监控"}, ""},
    {"FrmMonitoring1", programWindow<lumaro::monitoring::FrmMonitoring1>, {"开始监控", "停止监控"}, ""},
    {"FrmHlstoryMonitoring", programWindow<lumaro::history::FrmHlstoryMonitoring>,
     {"读取", "导出到excel表格", "曲线", "柱状图"}, ""},
};

// The boxes of a window that take the keyboard: where Return can be pressed.
std::vector<QWidget *> boxesOf(QWidget *window)
{
    std::vector<QWidget *> boxes;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        const bool box = (qobject_cast<QLineEdit *>(w) && !qobject_cast<QComboBox *>(w->parentWidget()))
                         || qobject_cast<QComboBox *>(w);
        if (box && w->isEnabled() && w->isVisibleTo(window) && w->focusPolicy() != Qt::NoFocus)
            boxes.push_back(w);
    }
    return boxes;
}

class DialogButtonsTest : public lumaro::test::LoadedMainWindow {};

}  // namespace

TEST_F(DialogButtonsTest, ReturnPressesOnlyTheDefaultButtonAWindowNames)
{
    for (const ButtonsCase &c : kCases) {
        SCOPED_TRACE(c.window);
        BuiltWindow built = c.build(main);
        QWidget *window = built.window;
        ASSERT_NE(window, nullptr);
        // The monitoring pages are child windows of the main window.
        if (window->parentWidget() && !window->isWindow())
            main->show();
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window->window()));

        // Every button with the state its window gives it, also once shown: showing a
        // dialog makes its first automatic default the default button.
        std::vector<std::pair<QString, bool>> shown;
        std::vector<std::pair<QString, bool>> expected;
        const QList<QPushButton *> buttons = window->findChildren<QPushButton *>();
        for (QPushButton *b : buttons) {
            shown.emplace_back(b->text(), b->isDefault());
            EXPECT_FALSE(b->autoDefault()) << b->text().toStdString() << " is an automatic default";
        }
        for (const char *caption : c.buttons)
            expected.emplace_back(QString::fromUtf8(caption), QByteArray(caption) == c.defaultButton);
        std::sort(shown.begin(), shown.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(shown, expected);

        // Return in each box presses the default button and nothing else.
        const std::vector<QWidget *> boxes = boxesOf(window);
        ASSERT_FALSE(boxes.empty());
        QStringList pressed;
        std::vector<QMetaObject::Connection> counters;
        for (QPushButton *b : buttons) {
            // Counted before the window's own handler runs, which may hide the window.
            counters.push_back(QObject::connect(b, &QPushButton::pressed, [&pressed, b] { pressed << b->text(); }));
        }
        for (QWidget *box : boxes) {
            if (!window->isVisible())
                break;
            pressed.clear();
            box->setFocus();
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : box, Qt::Key_Return);
            const QString where = box->metaObject()->className() + (u' ' + box->objectName());
            if (*c.defaultButton) {
                EXPECT_EQ(pressed, QStringList{QString::fromUtf8(c.defaultButton)}) << where.toStdString();
                break;  // the default button has done its work; the window may be gone
            }
            EXPECT_TRUE(pressed.isEmpty()) << where.toStdString() << ": " << pressed.join(u' ').toStdString();
        }
        for (const QMetaObject::Connection &counter : counters)
            QObject::disconnect(counter);
        messages.clear();
        window->hide();
    }
}

// The same table on a real X server with a window manager, where the windows are really
// activated and the focus is where the window system puts it.
TEST(DialogButtonsX, ReturnPressesOnlyTheDefaultButtonOnARealXServerToo)
{
    using lumaro::test::XSession;
    if (!XSession::serverInstalled())
        GTEST_SKIP() << "Xvfb is not installed: no X server to show the windows on";
    XSession x;
    ASSERT_TRUE(x.ready()) << x.problem().toStdString();
    const XSession::CaseRun run = x.runTestCases(QStringLiteral("DialogButtonsTest.ReturnPressesOnlyTheDefaultButtonAWindowNames"));
    EXPECT_TRUE(run.passed) << run.output.toStdString();
}
