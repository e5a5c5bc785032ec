#include "app/core/FrmMDI.h"
#include "app/core/PollerControl.h"
#include "app/core/Settings.h"
#include "app/core/StationTable.h"
#include "app/core/Windows.h"
#include "app/device/FrmDeviceIDSetting.h"
#include "app/device/FrmFactoryOperation.h"
#include "app/device/FrmGeneralGLoadConfiguration.h"
#include "app/monitoring/FrmGlobalMonitoring.h"
#include "app/monitoring/FrmRealTimeMonitoring.h"
#include "app/monitoring/SerialChannel.h"
#include "platform/base/WinTimer.h"
#include "tests/support/EventLoop.h"
#include "tests/support/ProgramRig.h"
#include "tests/support/TimerTicks.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QProcess>
#include <QTest>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <functional>
#include <gtest/gtest.h>

namespace lumaro::test {
namespace {

using platform::MessageAnswer;

// What a test waits for comes in a working program; only a broken one would take this
// long, and no check rests on it.
constexpr int kHangGuardMs = TimerTicks::kHangGuardMs;

// What the simulator has seen on the line: the number of good frames and the last one.
struct LineLog {
    int count = -1;
    QString last;
};

LineLog lineLog(ctrlsim::SimulatorProcess *bus)
{
    const QStringList words = bus->command(QStringLiteral("frames")).split(u' ');
    if (words.size() < 2 || words[0] != QLatin1String("ok"))
        return {};
    return {words[1].toInt(), words.value(2)};
}

// Waits until nothing new has reached the line for a while (a poll pass that was
// running has ended), and returns the count then.
int quietLine(ctrlsim::SimulatorProcess *bus)
{
    int count = lineLog(bus).count;
    for (int calm = 0; calm < 8;) {
        spin(250);
        const int now = lineLog(bus).count;
        calm = now == count ? calm + 1 : 0;
        count = now;
    }
    return count;
}

// With LUMARO_SHOT_DIR set, for a person to look at, the dialog as it is now is saved there.
void saveShotOf(QWidget *dialog, const QString &name)
{
    const QString folder = qEnvironmentVariable("LUMARO_SHOT_DIR");
    if (folder.isEmpty())
        return;
    spin(200);
    dialog->grab().save(folder + u'/' + name);
}

// Keys as the operator presses them where the focus is: on an X server through the X
// server (xdotool), elsewhere straight to the focused widget. Each call returns once the
// program has handled the keys.
class Keyboard : public QObject {
public:
    Keyboard() { qApp->installEventFilter(this); }
    ~Keyboard() override { qApp->removeEventFilter(this); }

    void pressReturn()
    {
        if (!onX()) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            return;
        }
        const int before = m_returns;
        ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")}), 0);
        // The release follows the press, which has been handled by then.
        ASSERT_TRUE(waitUntil([&] { return m_returns > before; }, kHangGuardMs)) << "the Return key reached the program";
    }
    void type(QComboBox *picker, const QString &text)
    {
        if (onX())
            ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("type"), text}), 0);
        else
            QTest::keyClicks(QApplication::focusWidget(), text);
        ASSERT_TRUE(waitUntil([&] { return picker->currentText() == text; }, kHangGuardMs)) << "the typed text arrived";
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A key event goes to the focused widget and on to its parents: one count per
        // key, by the time the window system gave it.
        if (event->type() == QEvent::KeyRelease && event->spontaneous()) {
            const auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_Return && key->timestamp() != m_lastTimestamp) {
                m_lastTimestamp = key->timestamp();
                ++m_returns;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    static bool onX() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

    int m_returns = 0;
    quint64 m_lastTimestamp = 0;
};

monitoring::FrmGlobalMonitoring *poller()
{
    return core::Windows::get<monitoring::FrmGlobalMonitoring>();
}

// The program with one simulated bus on COM1, polling every second.
class DeviceDialogsEndToEnd : public ::testing::Test {
protected:
    void start(const QList<int> &devices, const QList<std::pair<QString, QString>> &stations)
    {
        bus = rig.addBus(1, devices, {"--speed", "0"});
        ASSERT_TRUE(bus);
        rig.setPorts({"COM1,9600"});
        for (const auto &[name, id] : stations)
            rig.addStation(name, "COM1,9600", id);
        core::PutIniString(QStringLiteral("Maintenance Record"), QStringLiteral("Read Interval"), QStringLiteral("1"));
        main = rig.openMainWindow();
        live = core::Windows::get<monitoring::FrmRealTimeMonitoring>();
        ASSERT_TRUE(waitUntil([&] { return live->Combo1->count() == stations.size(); }, kHangGuardMs)) << "discovery";
    }

    QString reg(int device, const char *address)
    {
        return bus->command(QStringLiteral("get %1 %2").arg(device).arg(QLatin1String(address)));
    }

    ProgramRig rig;
    ctrlsim::SimulatorProcess *bus = nullptr;
    core::FrmMDI *main = nullptr;
    monitoring::FrmRealTimeMonitoring *live = nullptr;
    const QString station1 = QString::fromUtf8("一号站");
    const QString station2 = QString::fromUtf8("二号站");
};

TEST_F(DeviceDialogsEndToEnd, FactoryCommandsReachTheControllerOnlyWhenConfirmed)
{
    start({5}, {{station1, "5"}});
    ASSERT_EQ(bus->command("set 5 E01D 0"), "ok");
    auto *dialog = core::Windows::get<device::FrmFactoryOperation>();
    dialog->show();
    dialog->Combo1->setCurrentIndex(0);
    ASSERT_EQ(dialog->TextDeviceId->text(), QStringLiteral("5"));
    ASSERT_EQ(dialog->Text1->text(), QStringLiteral(" "));

    // Polling paused, so that every frame on the line is the dialog's.
    core::Poller()->setCounterEnabled(false);
    int count = quietLine(bus);

    using device::FactoryCommand;
    struct Step {
        FactoryCommand command;
        MessageAnswer answer;  // to the question, when one is asked
        const char *lastFrame;  // empty when nothing may be sent
        const char *message;
        const char *roleText;
    };
    const Step steps[] = {
        {FactoryCommand::FactoryReset, MessageAnswer::No, "", "", " "},
        {FactoryCommand::FactoryReset, MessageAnswer::Yes, "057800000001", "恢复出厂成功", " "},
        {FactoryCommand::ClearHistory, MessageAnswer::No, "", "", " "},
        {FactoryCommand::ClearHistory, MessageAnswer::Yes, "057900000001", "清除数据成功", " "},
        {FactoryCommand::Rs485Parallel, MessageAnswer::Ok, "0506E3270001", "设置成功", "当前RS485通讯口用于：并机"},
        {FactoryCommand::Rs485Communication, MessageAnswer::Ok, "0506E3270000", "设置成功", "当前RS485通讯口用于：通讯"},
        {FactoryCommand::Restart, MessageAnswer::No, "", "", "当前RS485通讯口用于：通讯"},
        {FactoryCommand::Restart, MessageAnswer::Yes, "0506DF010001", "系统复位成功", "当前RS485通讯口用于：通讯"},
    };
    for (const Step &step : steps) {
        const bool asks = device::FactoryCommandOf(step.command).asksFirst;
        rig.messages().clear();
        if (asks)
            rig.messages().queueAnswer(step.answer);
        dialog->button(step.command)->click();
        const QString expected = QString::fromUtf8(step.message);
        if (expected.isEmpty()) {
            spin(600);
        } else {
            EXPECT_TRUE(waitUntil([&] { return rig.messages().texts().contains(expected); }, kHangGuardMs)) << step.message;
        }
        const LineLog after = lineLog(bus);
        if (QByteArray(step.lastFrame).isEmpty()) {
            EXPECT_EQ(after.count, count) << "nothing sent after No";
        } else {
            EXPECT_EQ(after.count, count + 1) << step.lastFrame;
            EXPECT_TRUE(after.last.startsWith(QLatin1String(step.lastFrame), Qt::CaseInsensitive))
                << after.last.toStdString();
        }
        count = after.count;
        if (asks) {
            ASSERT_FALSE(rig.messages().texts().isEmpty());
            EXPECT_TRUE(rig.messages().texts().front().contains(station1)) << "the question names the station";
        }
        EXPECT_EQ(dialog->Text1->text(), QString::fromUtf8(step.roleText));
    }
    saveShotOf(dialog, QStringLiteral("factory-operation.png"));
    EXPECT_EQ(reg(5, "E01D"), QStringLiteral("ok 15")) << "the factory settings hold manual load mode";
    EXPECT_TRUE(bus->command("dump 5").contains(QStringLiteral("E327=0")));

    // Faulty answers show nothing, and the port is given back without an answer.
    const char *faults[] = {"fault 5:exception", "fault 5:badcrc", "fault 5:wrongaddr", "fault 5:silent",
                            "fault 5:garbage"};
    for (const char *fault : faults) {
        ASSERT_EQ(bus->command(fault), "ok");
        rig.messages().clear();
        const int before = lineLog(bus).count;
        dialog->Command4->click();
        // The request has reached the line, and the port has been given back: by the
        // answer's handling, or at the deadline when none came. What the answer would
        // show has been shown by then.
        ASSERT_TRUE(waitUntil([&] { return lineLog(bus).count == before + 1; }, kHangGuardMs)) << fault;
        EXPECT_TRUE(waitUntil([&] { return !dialog->MSComm1->port().portOpen(); }, kHangGuardMs)) << fault;
        EXPECT_TRUE(rig.messages().texts().isEmpty()) << fault;
        EXPECT_EQ(dialog->Text1->text(), QString::fromUtf8("当前RS485通讯口用于：通讯")) << fault;
    }
    ASSERT_EQ(bus->command("clear 5"), "ok");
    count = lineLog(bus).count;

    // Closed and opened again: the station stays chosen, its device ID is gone, and a
    // command is refused instead of going to address 0.
    dialog->reject();
    dialog->show();
    EXPECT_EQ(dialog->Combo1->currentText(), station1);
    EXPECT_TRUE(dialog->TextDeviceId->text().isEmpty());
    rig.messages().clear();
    dialog->Command3->click();
    spin(400);
    EXPECT_EQ(rig.messages().texts(), QStringList{QString::fromUtf8("选择一个可用的站点名")});
    EXPECT_EQ(lineLog(bus).count, count);
    dialog->reject();
    core::Poller()->setCounterEnabled(true);
}

// Return in the station picker of the factory-operations and the load-output-mode
// dialog presses no button: neither names a default button. Nothing is sent, no box
// opens and the mode the operator chose stays. DeviceDialogsX runs it on a real X
// server with a window manager too.
TEST_F(DeviceDialogsEndToEnd, ReturnInAStationPickerPressesNoButton)
{
    start({5}, {{station1, "5"}});
    auto *factory = core::Windows::get<device::FrmFactoryOperation>();
    auto *loadMode = core::Windows::get<device::FrmGeneralGLoadConfiguration>();
    core::Poller()->setCounterEnabled(false);
    const int before = quietLine(bus);
    Keyboard keys;
    struct Case {
        const char *what;
        QDialog *dialog;
        QComboBox *picker;
        const int *commState;
        const char *typed;  // after the station was chosen; "" for nothing
    };
    const Case cases[] = {
        {"factory operations, a station chosen", factory, factory->Combo1, &factory->CommState, ""},
        {"load output mode, a station chosen", loadMode, loadMode->Combo1, &loadMode->CommState, ""},
        {"load output mode, an unknown name typed", loadMode, loadMode->Combo1, &loadMode->CommState, "nosuch"},
    };
    loadMode->Option4->setChecked(true);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.dialog->show();
        c.dialog->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(c.dialog));
        c.picker->setCurrentIndex(0);
        c.picker->setFocus();
        ASSERT_TRUE(waitUntil([&] { return c.picker->hasFocus(); }, kHangGuardMs));
        if (*c.typed) {
            c.picker->setEditText(QString());
            keys.type(c.picker, QString::fromLatin1(c.typed));
        }
        rig.messages().clear();
        keys.pressReturn();
        keys.pressReturn();
        EXPECT_TRUE(rig.messages().texts().isEmpty()) << rig.messages().texts().join(u'/').toStdString();
        EXPECT_EQ(*c.commState, 0) << "every button sets it first";
        EXPECT_TRUE(c.dialog->isVisible());
        EXPECT_TRUE(loadMode->Option4->isChecked()) << "the mode chosen and not yet set stays";
    }

    // Nothing reached the line: the next frame on it is the one a button sends.
    factory->Combo1->setCurrentIndex(0);
    factory->button(device::FactoryCommand::Rs485Communication)->click();
    ASSERT_TRUE(waitUntil([&] { return rig.messages().texts().contains(QString::fromUtf8("设置成功")); }, kHangGuardMs));
    const LineLog after = lineLog(bus);
    EXPECT_EQ(after.count, before + 1);
    EXPECT_TRUE(after.last.startsWith(QLatin1String("0506E3270000"), Qt::CaseInsensitive)) << after.last.toStdString();
    factory->reject();
    loadMode->reject();
    core::Poller()->setCounterEnabled(true);
}

TEST_F(DeviceDialogsEndToEnd, LoadModeSetToManualOpensTheLiveLoadSwitch)
{
    start({1, 2}, {{station1, "1"}, {station2, "2"}});
    for (const char *set : {"set 1 E01D 0", "set 1 E01E 5", "set 1 E01F 6"})
        ASSERT_EQ(bus->command(set), "ok");
    live->Combo1->setCurrentIndex(0);
    emit live->Combo1->activated(0);
    ASSERT_TRUE(waitUntil([&] { return live->isMonitoring(); }, kHangGuardMs));
    spin(2000);
    EXPECT_FALSE(live->Picture9->isEnabled()) << "light control: the switch stays locked";

    // Opened from the menu, modally, as the operator does.
    auto *dialog = core::Windows::get<device::FrmGeneralGLoadConfiguration>();
    bool ran = false;
    onNextModal([&](QWidget *modal) {
        ran = true;
        ASSERT_EQ(modal, dialog);
        EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8("负载控制配置"));
        EXPECT_TRUE(dialog->Combo1->currentText().isEmpty());
        dialog->reject();
    });
    main->GeneralGLoadConfiguration->trigger();
    ASSERT_TRUE(ran);
    dialog->show();

    core::Poller()->setCounterEnabled(false);
    int count = quietLine(bus);
    const auto refused = [&](const QString &message) {
        rig.messages().clear();
        dialog->Command2->click();
        spin(400);
        EXPECT_EQ(rig.messages().texts(), QStringList{message});
        EXPECT_EQ(lineLog(bus).count, count) << message.toStdString();
    };
    refused(QString::fromUtf8("选择一个可用的站点名"));
    dialog->Combo1->setEditText(station1);
    EXPECT_EQ(dialog->TextDeviceId->text(), QStringLiteral("1"));
    refused(QString::fromUtf8("请先读取数据"));

    dialog->Command1->click();
    ASSERT_TRUE(waitUntil([&] { return dialog->Option3->isChecked(); }, kHangGuardMs));
    EXPECT_EQ(dialog->ComboOnVolt->currentText(), QStringLiteral("6"));
    EXPECT_EQ(dialog->ComboOnDelay->currentText(), QStringLiteral("5"));
    count = lineLog(bus).count;

    dialog->Option5->click();
    refused(QString::fromUtf8("“工作时间(小时)”须为1到14之间的整数"));
    dialog->Option3->click();
    dialog->ComboOnDelay->setEditText(QStringLiteral("300"));
    refused(QString::fromUtf8("“延时（分钟）”须为0到255之间的数值"));
    dialog->ComboOnDelay->setEditText(QStringLiteral("5"));
    // Right after a read, an ON voltage out of range is named; the read is done.
    for (const char *volt : {"0", "abc", ""}) {
        dialog->ComboOnVolt->setEditText(QString::fromLatin1(volt));
        refused(QString::fromUtf8("“光控开电压（V）”须为1到255之间的数值"));
    }
    dialog->ComboOnVolt->setEditText(QStringLiteral("6"));

    // Another station's stored block never goes out.
    dialog->Combo1->setEditText(station2);
    refused(QString::fromUtf8("请先读取数据"));
    dialog->Combo1->setEditText(station1);

    dialog->Option4->click();
    rig.messages().clear();
    dialog->Command2->click();
    ASSERT_TRUE(waitUntil([&] { return rig.messages().texts().contains(QString::fromUtf8("设置参数成功")); }, kHangGuardMs));
    EXPECT_EQ(reg(1, "E01D 3"), QStringLiteral("ok 15 5 6"));
    saveShotOf(dialog, QStringLiteral("load-mode.png"));
    EXPECT_EQ(reg(2, "E01D"), QStringLiteral("ok 15")) << "factory setting of the other station, untouched";

    // The poller's next load-mode read opens the live page's switch.
    core::Poller()->setCounterEnabled(true);
    EXPECT_TRUE(waitUntil([&] { return live->Picture9->isEnabled(); }, kHangGuardMs));

    // An exception to the write shows nothing.
    ASSERT_EQ(bus->command("fault 1:exception"), "ok");
    rig.messages().clear();
    dialog->Command2->click();
    spin(800);
    EXPECT_TRUE(rig.messages().texts().isEmpty());
    dialog->reject();
}

TEST_F(DeviceDialogsEndToEnd, ClosingTheLoadModeOrFactoryDialogMidRequestGivesThePortBack)
{
    start({1}, {{station1, "1"}});
    core::Poller()->setCounterEnabled(false);
    quietLine(bus);
    // The controller answers 300 ms late: after each dialog has closed.
    ASSERT_EQ(bus->command("fault 1:slow:300"), "ok");
    auto *loadMode = core::Windows::get<device::FrmGeneralGLoadConfiguration>();
    auto *factory = core::Windows::get<device::FrmFactoryOperation>();
    struct Case {
        const char *name;
        QDialog *dialog;
        monitoring::SerialChannel *channel;
        std::function<void()> request;
    };
    const Case cases[] = {
        {"load-mode read", loadMode, loadMode->MSComm1,
         [&] {
             loadMode->Combo1->setEditText(station1);
             loadMode->Command1->click();
         }},
        {"factory RS485 role", factory, factory->MSComm1,
         [&] {
             factory->Combo1->setCurrentIndex(0);
             factory->button(device::FactoryCommand::Rs485Communication)->click();
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.dialog->show();
        rig.messages().clear();
        const int before = lineLog(bus).count;
        c.request();
        ASSERT_TRUE(c.channel->port().portOpen()) << "a request waits for its answer";
        c.dialog->reject();
        EXPECT_FALSE(c.channel->port().portOpen()) << "given back at the close";
        EXPECT_TRUE(waitUntil([&] { return lineLog(bus).count == before + 1; }, kHangGuardMs)) << "the request went out";
        spin(800);
        EXPECT_TRUE(rig.messages().texts().isEmpty()) << "the late answer reaches no closed dialog";
        EXPECT_FALSE(c.channel->port().portOpen());
    }

    // The poller has the bus again.
    ASSERT_EQ(bus->command("clear 1"), "ok");
    const int before = lineLog(bus).count;
    core::Poller()->setCounterEnabled(true);
    EXPECT_TRUE(waitUntil([&] { return lineLog(bus).count > before; }, kHangGuardMs));
}

// A controller that answers 450 ms after the request: its reply begins before the
// dialog's 500 ms deadline and is read whole after it, so the dialog shows its success.
TEST_F(DeviceDialogsEndToEnd, AReplyBegunBeforeTheDeadlineIsTakenWhole)
{
    start({1}, {{station1, "1"}});
    for (const char *set : {"set 1 E01D 0", "set 1 E01E 5", "set 1 E01F 6"})
        ASSERT_EQ(bus->command(set), "ok");
    core::Poller()->setCounterEnabled(false);
    quietLine(bus);
    ASSERT_EQ(bus->command("fault 1:slow:450"), "ok");
    auto *loadMode = core::Windows::get<device::FrmGeneralGLoadConfiguration>();
    auto *factory = core::Windows::get<device::FrmFactoryOperation>();
    loadMode->show();
    loadMode->Combo1->setEditText(station1);
    factory->show();
    factory->Combo1->setCurrentIndex(0);

    struct Case {
        const char *name;
        std::function<void()> request;
        std::function<bool()> shown;
        monitoring::SerialChannel *channel;
    };
    const auto said = [&](const char *text) { return rig.messages().texts().contains(QString::fromUtf8(text)); };
    const Case cases[] = {
        {"load-mode read", [&] { loadMode->Command1->click(); },
         [&] { return loadMode->Option3->isChecked() && loadMode->ComboOnVolt->currentText() == QLatin1String("6"); },
         loadMode->MSComm1},
        {"load-mode write", [&] {
             loadMode->Option4->click();
             loadMode->Command2->click();
         },
         [&] { return said("设置参数成功"); }, loadMode->MSComm1},
        {"factory RS485 role", [&] { factory->button(device::FactoryCommand::Rs485Parallel)->click(); },
         [&] { return said("设置成功"); }, factory->MSComm1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        rig.messages().clear();
        c.request();
        EXPECT_TRUE(waitUntil(c.shown, kHangGuardMs));
        EXPECT_TRUE(waitUntil([&] { return !c.channel->port().portOpen(); }, kHangGuardMs)) << "given back after the reply";
    }
    EXPECT_EQ(reg(1, "E01D 3"), QStringLiteral("ok 15 5 6"));
    EXPECT_TRUE(bus->command("dump 1").contains(QStringLiteral("E327=1")));

    // Silence still gives the port back at the deadline.
    ASSERT_EQ(bus->command("fault 1:silent"), "ok");
    loadMode->Command1->click();
    ASSERT_TRUE(waitUntil([&] { return loadMode->MSComm1->port().portOpen(); }, kHangGuardMs));
    EXPECT_TRUE(waitUntil([&] { return !loadMode->MSComm1->port().portOpen(); }, kHangGuardMs));
    ASSERT_EQ(bus->command("clear 1"), "ok");
    loadMode->reject();
    factory->reject();
    core::Poller()->setCounterEnabled(true);
}

TEST_F(DeviceDialogsEndToEnd, ScanFindsTheControllerAndTheWriteMovesIt)
{
    start({37}, {{station1, "37"}});
    device::FrmDeviceIDSetting::FoundDeviceId = 0;
    device::FrmDeviceIDSetting dialog(main);
    dialog.show();
    ASSERT_EQ(dialog.Combo1->count(), 1);
    EXPECT_TRUE(dialog.Combo1->currentText().isEmpty()) << "no port chosen at load";
    dialog.Combo1->setCurrentIndex(0);

    rig.messages().clear();
    dialog.Command2->click();
    spin(300);
    EXPECT_EQ(rig.messages().texts(), QStringList{QString::fromUtf8("请先读取设备ID")}) << "no write before a scan";

    // Start between two poll passes: from then on only probes may reach the bus.
    auto *poll = poller();
    ASSERT_TRUE(waitUntil([&] { return !poll->Timer1->isEnabled() && !poll->Timer3->isEnabled(); }, kHangGuardMs));
    const int before = lineLog(bus).count;
    dialog.Command1->click();
    EXPECT_FALSE(poll->Timer2->isEnabled()) << "polling paused while scanning";
    EXPECT_FALSE(dialog.Command1->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return dialog.TextDeviceId->text() == QLatin1String("37"); }, kHangGuardMs));
    // Taken at once: the poll cycle that resumes now needs more than half a second.
    const LineLog scanned = lineLog(bus);
    EXPECT_EQ(device::FrmDeviceIDSetting::FoundDeviceId, 37);
    EXPECT_TRUE(dialog.Command1->isEnabled());
    EXPECT_TRUE(poll->Timer2->isEnabled()) << "polling resumed at the answer";
    EXPECT_EQ(scanned.count - before, 37) << "probes 1 to 37 and no poll request";
    EXPECT_TRUE(scanned.last.startsWith(QLatin1String("2503000A0001"), Qt::CaseInsensitive)) << scanned.last.toStdString();
    saveShotOf(&dialog, QStringLiteral("device-id-setting.png"));

    // Refused new addresses send nothing.
    for (const char *typed : {"", "12.6", "0", "248", "abc"}) {
        rig.messages().clear();
        dialog.TextDeviceId->setText(QString::fromUtf8(typed));
        dialog.Command2->click();
        spin(200);
        EXPECT_EQ(rig.messages().texts(), QStringList{QString::fromUtf8("设备ID必须是1到247之间的整数")}) << typed;
    }

    rig.messages().clear();
    dialog.TextDeviceId->setText(QStringLiteral("38"));
    dialog.Command2->click();
    ASSERT_TRUE(waitUntil([&] { return rig.messages().texts().contains(QString::fromUtf8("设备ID设置成功")); }, kHangGuardMs));
    EXPECT_EQ(bus->command("list"), QStringLiteral("ok 38"));
    EXPECT_TRUE(waitUntil([&] { return !dialog.MSComm3->port().portOpen(); }, kHangGuardMs));
    dialog.reject();
    EXPECT_TRUE(poll->Timer2->isEnabled());

    // The station follows the controller: after its edit and a reload it answers again.
    auto record = core::LoadStation(station1).record;
    ASSERT_TRUE(record);
    record->DeviceID = QStringLiteral("38");
    ASSERT_TRUE(core::UpdateStation(station1, *record));
    main->ReloadStations();
    ASSERT_TRUE(waitUntil([&] { return live->Combo1->count() == 0; }, kHangGuardMs));
    EXPECT_TRUE(waitUntil([&] { return live->Combo1->count() == 1; }, kHangGuardMs)) << "answers at 38";
}

// The address a scan found is that bus's: a write on another port, where another
// controller may answer to the same address, sends nothing; on the bus of the scan it
// goes out, also from a later opening of the dialog.
TEST_F(DeviceDialogsEndToEnd, AnAddressFoundOnOneBusIsWrittenOnlyOnThatBus)
{
    start({5}, {{station1, "5"}});
    ctrlsim::SimulatorProcess *other = rig.addBus(2, {5}, {"--speed", "0"});
    ASSERT_TRUE(other);
    rig.setPorts({"COM1,9600", "COM2,9600"});
    device::FrmDeviceIDSetting::FoundDeviceId = 0;
    device::FrmDeviceIDSetting::FoundOnPort.clear();
    {
        device::FrmDeviceIDSetting scan(main);
        scan.show();
        scan.Combo1->setCurrentIndex(0);
        scan.Command1->click();
        ASSERT_TRUE(waitUntil([&] { return scan.TextDeviceId->text() == QLatin1String("5"); }, kHangGuardMs));
        EXPECT_EQ(device::FrmDeviceIDSetting::FoundOnPort, QStringLiteral("COM1,9600"));
        scan.reject();
    }

    device::FrmDeviceIDSetting dialog(main);
    dialog.show();
    struct Case {
        const char *port;
        const char *typed;
        const char *message;  // nullptr: the write goes out
    };
    const Case cases[] = {
        {"COM2,9600", "9", "设备ID 5 是在端口“COM1,9600”上读取的，不能在端口“COM2,9600”上设置；请先在该端口读取设备ID"},
        {"COM2", "9", "设备ID 5 是在端口“COM1,9600”上读取的，不能在端口“COM2”上设置；请先在该端口读取设备ID"},
        {"COM1,19200", "9", "设备ID 5 是在端口“COM1,9600”上读取的，不能在端口“COM1,19200”上设置；请先在该端口读取设备ID"},
        {"COM1,9600", "9", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.port);
        const int before = lineLog(other).count;
        dialog.Combo1->setEditText(QString::fromLatin1(c.port));
        dialog.TextDeviceId->setText(QString::fromLatin1(c.typed));
        rig.messages().clear();
        dialog.Command2->click();
        if (c.message) {
            spin(400);
            EXPECT_EQ(rig.messages().texts(), QStringList{QString::fromUtf8(c.message)});
            EXPECT_EQ(lineLog(other).count, before) << "nothing on the other bus";
            EXPECT_EQ(bus->command("list"), QStringLiteral("ok 5"));
        } else {
            EXPECT_TRUE(waitUntil([&] { return rig.messages().texts().contains(QString::fromUtf8("设备ID设置成功")); }, kHangGuardMs));
            EXPECT_EQ(bus->command("list"), QStringLiteral("ok 9"));
        }
        EXPECT_EQ(other->command("list"), QStringLiteral("ok 5")) << "the other bus's controller keeps its address";
    }
    dialog.reject();
}

// Each acknowledged write moves the address the dialog writes to: 1 -> 9 -> 10 goes
// out as a write to 1 and then a write to 9, and nothing more reaches address 1. No
// station is configured, so the poller sends nothing to the bus meanwhile.
TEST_F(DeviceDialogsEndToEnd, ASecondWriteGoesToTheAddressTheFirstOneGave)
{
    start({1}, {});
    device::FrmDeviceIDSetting::FoundDeviceId = 0;
    device::FrmDeviceIDSetting::FoundOnPort.clear();
    device::FrmDeviceIDSetting dialog(main);
    dialog.show();
    dialog.Combo1->setCurrentIndex(0);
    dialog.Command1->click();
    ASSERT_TRUE(waitUntil([&] { return dialog.TextDeviceId->text() == QLatin1String("1"); }, kHangGuardMs));

    const auto framesTo = [&](int address) { return bus->command(QStringLiteral("frames %1").arg(address)); };
    struct Step {
        const char *typed;
        const char *held;    // the simulator's controllers afterwards
        const char *sentTo;  // the frame of the write, without its CRC
    };
    const Step steps[] = {
        {"9", "ok 9", "0106001A0009"},
        {"10", "ok 10", "0906001A000A"},
    };
    QString toOneAfterFirstWrite;
    for (const Step &step : steps) {
        SCOPED_TRACE(step.typed);
        rig.messages().clear();
        dialog.TextDeviceId->setText(QString::fromLatin1(step.typed));
        dialog.Command2->click();
        ASSERT_TRUE(waitUntil([&] { return rig.messages().texts().contains(QString::fromUtf8("设备ID设置成功")); }, kHangGuardMs));
        EXPECT_EQ(bus->command("list"), QLatin1String(step.held));
        EXPECT_TRUE(lineLog(bus).last.startsWith(QLatin1String(step.sentTo), Qt::CaseInsensitive))
            << lineLog(bus).last.toStdString();
        ASSERT_TRUE(waitUntil([&] { return !dialog.MSComm3->port().portOpen(); }, kHangGuardMs));
        if (toOneAfterFirstWrite.isEmpty())
            toOneAfterFirstWrite = framesTo(1);
    }
    EXPECT_EQ(device::FrmDeviceIDSetting::FoundDeviceId, 10);
    EXPECT_EQ(bus->command("get 10 001A"), QStringLiteral("ok 10"));
    EXPECT_EQ(framesTo(1), toOneAfterFirstWrite) << "no frame went to 1 after the first write";
    EXPECT_TRUE(framesTo(9).startsWith(QLatin1String("ok 1 0906001A000A"), Qt::CaseInsensitive)) << framesTo(9).toStdString();
    dialog.reject();
}

TEST_F(DeviceDialogsEndToEnd, ScanOfABusWithoutAnAnswerEndsAfter241ProbesAndPollingResumes)
{
    // A controller at 242 is outside the scanned range.
    start({1}, {{station1, "1"}});
    ASSERT_EQ(bus->command("add 242"), "ok");
    ASSERT_EQ(bus->command("remove 1"), "ok");
    device::FrmDeviceIDSetting::FoundDeviceId = 0;
    device::FrmDeviceIDSetting dialog(main);
    dialog.show();
    dialog.Combo1->setCurrentIndex(0);
    auto *poll = poller();
    ASSERT_TRUE(waitUntil([&] { return !poll->Timer1->isEnabled() && !poll->Timer3->isEnabled(); }, kHangGuardMs));
    const int before = lineLog(bus).count;
    dialog.Command1->click();
    ASSERT_TRUE(waitUntil([&] { return dialog.Command1->isEnabled(); }, kHangGuardMs));
    EXPECT_EQ(dialog.ScanAddress, 241);
    EXPECT_TRUE(dialog.TextDeviceId->text().isEmpty());
    EXPECT_TRUE(poll->Timer2->isEnabled());
    // Counted once the simulator has read the last probe, which went out at the tick
    // that ended the scan; the poll cycle that resumes then needs more than half a
    // second before its first request.
    ASSERT_TRUE(waitUntil([&] { return bus->command(QStringLiteral("frames 241")).section(u' ', 1, 1).toInt() == 1; },
                          kHangGuardMs));
    EXPECT_EQ(lineLog(bus).count - before, 241);
    EXPECT_EQ(device::FrmDeviceIDSetting::FoundDeviceId, 0);
}

TEST_F(DeviceDialogsEndToEnd, AScanTakesNoFaultyAnswerForAController)
{
    start({3}, {{station1, "3"}});
    for (const char *fault : {"fault 3:wrongaddr", "fault 3:badcrc", "fault 3:garbage"}) {
        ASSERT_EQ(bus->command(fault), "ok");
        device::FrmDeviceIDSetting::FoundDeviceId = 0;
        device::FrmDeviceIDSetting dialog(main);
        dialog.show();
        dialog.Combo1->setCurrentIndex(0);
        dialog.Command1->click();
        ASSERT_TRUE(waitUntil([&] { return dialog.ScanAddress >= 8; }, kHangGuardMs)) << fault;
        EXPECT_TRUE(dialog.TextDeviceId->text().isEmpty()) << fault;
        EXPECT_EQ(device::FrmDeviceIDSetting::FoundDeviceId, 0) << fault;
        EXPECT_FALSE(dialog.Command1->isEnabled()) << fault << ": the scan goes on";
        dialog.reject();
    }
}

TEST_F(DeviceDialogsEndToEnd, APulledOutBusOrAClosedDialogEndsTheScanWithPollingOn)
{
    start({1}, {{station1, "1"}});
    ASSERT_EQ(bus->command("remove 1"), "ok");
    auto *poll = poller();
    {
        device::FrmDeviceIDSetting dialog(main);
        dialog.show();
        dialog.Combo1->setCurrentIndex(0);
        dialog.Command1->click();
        ASSERT_TRUE(waitUntil([&] { return dialog.ScanAddress >= 10; }, kHangGuardMs));
        ASSERT_TRUE(bus->stop());
        ASSERT_TRUE(waitUntil([&] { return dialog.ScanAddress >= 20; }, kHangGuardMs)) << "the scan goes on without its bus";
        EXPECT_FALSE(poll->Timer2->isEnabled());
        dialog.reject();
        EXPECT_TRUE(poll->Timer2->isEnabled()) << "closing the dialog resumes polling at once";
        const int stoppedAt = dialog.ScanAddress;
        spin(700);
        EXPECT_EQ(dialog.ScanAddress, stoppedAt) << "no probe after the close";
        EXPECT_FALSE(dialog.MSComm2->port().portOpen());
    }
    EXPECT_TRUE(poll->Timer2->isEnabled());
}

}  // namespace
}  // namespace lumaro::test
