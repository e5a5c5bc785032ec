/*
 * Builds the port list dialog, whose list holds entries of the form port,baud that loadPorts
 * supplies and savePorts stores. While ports are probed, the poller's counter is off and its port
 * closed; the counter is turned back on after probing, and again by OK, Cancel and closing. Each
 * change of the port text runs evaluateMatch, which sets MatchIndex and switches the first button
 * between adding and updating. A timer enables OK only while the list holds at least one entry.
 */
#include "app/core/FrmPortConfiguration.h"

#include "app/core/PollerControl.h"
#include "app/core/PortList.h"
#include "platform/base/CommandButton.h"
#include "platform/base/MessageBox.h"
#include "platform/serial/SerialIo.h"
#include "platform/serial/SerialPortControl.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace lumaro::core {
namespace {

// The choices of the editable baud box; loadSteps sets its text to 9600, and typed rates are
// checked by baudTextProblem when added.
constexpr const char *kBaudRates[] = {"4800", "9600", "14400", "19200", "38400", "57600", "115200"};

// A disabled one-item box that shows a setting the user cannot change here (data bits, stop bits,
// parity).
QComboBox *fixedBox(const QString &text, QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->addItem(text);
    box->setEnabled(false);
    return box;
}

}  // namespace

bool ProbeSerialPort(int portNumber)
{
    platform::SerialPortControl port;
    port.setInputMode(platform::InputMode::Binary);
    port.setInputLen(0);
    port.setInBufferSize(1024);
    port.setOutBufferSize(512);
    port.setSThreshold(0);
    port.setRThreshold(1);
    // A port number that cannot be set skips the open; either failure gives false, and the result
    // of closing again is not looked at.
    if (!port.setCommPort(portNumber) || !port.setPortOpen(true))
        return false;
    port.setPortOpen(false);
    return true;
}

// The probe is stored before loadSteps runs at the end, since EnumeratePorts calls it; an empty
// probe leaves the port box without choices.
FrmPortConfiguration::FrmPortConfiguration(PortProbe probe, QWidget *parent)
    : QDialog(parent), m_probe(std::move(probe))
{
    setWindowTitle(QStringLiteral("通讯端口配置"));
    if (parent)
        setWindowIcon(parent->windowIcon());

    Combo1 = new QComboBox(this);
    Combo1->setEditable(true);
    Combo2 = new QComboBox(this);
    Combo2->setEditable(true);
    for (const char *rate : kBaudRates)
        Combo2->addItem(QLatin1String(rate));
    Combo3 = fixedBox(QStringLiteral("8"), this);
    Combo4 = fixedBox(QStringLiteral("1"), this);
    Combo5 = fixedBox(QStringLiteral("None"), this);

    auto *config = new QGroupBox(QStringLiteral("通讯COM口配置"), this);
    auto *configLayout = new QGridLayout(config);
    const std::pair<const char16_t *, QComboBox *> rows[] = {
        {u"端口", Combo1}, {u"波特率", Combo2}, {u"数据位", Combo3}, {u"停止位", Combo4}, {u"奇偶校验位", Combo5}};
    int row = 0;
    for (const auto &[label, box] : rows) {
        configLayout->addWidget(new QLabel(QString::fromUtf16(label), config), row, 0);
        configLayout->addWidget(box, row++, 1);
    }

    auto *listGroup = new QGroupBox(QStringLiteral("通讯COM口列表"), this);
    List1 = new QListWidget(listGroup);
    List1->setToolTip(QStringLiteral(
        "选择->通讯COM口配置:端口COMx->点击添加->确定；先要把“站点资源管理器”属下的“站点”删除，才能删除“通讯COM口列表”里的设备。"));
    Command1 = new platform::CommandButton(QStringLiteral("添加"), listGroup);
    Command2 = new platform::CommandButton(QStringLiteral("删除"), listGroup);
    auto *listLayout = new QVBoxLayout(listGroup);
    listLayout->addWidget(List1);
    auto *listButtons = new QHBoxLayout;
    listButtons->addWidget(Command1);
    listButtons->addWidget(Command2);
    listLayout->addLayout(listButtons);

    Command3 = new platform::CommandButton(QStringLiteral("确定"), this);
    Command4 = new platform::CommandButton(QStringLiteral("取消"), this);
    // OK is the default button, so Enter in the dialog presses it.
    Command3->setDefault(true);

    auto *groups = new QHBoxLayout;
    groups->addWidget(config);
    groups->addWidget(listGroup);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(Command3);
    bottom->addWidget(Command4);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(groups);
    layout->addLayout(bottom);

    // Not running until loadSteps enables it; each tick re-checks the list, so deleting the last
    // entry turns OK off at the next tick.
    Timer1 = new platform::WinTimer(this, 300);
    connect(Timer1, &platform::WinTimer::tick, this, [this] { Command3->setEnabled(List1->count() > 0); });
    // Both typing and picking a port re-run the match so the button label follows the port text.
    connect(Combo1, &QComboBox::editTextChanged, this, &FrmPortConfiguration::evaluateMatch);
    connect(Combo1, &QComboBox::activated, this, &FrmPortConfiguration::evaluateMatch);
    connect(Command1, &QPushButton::clicked, this, &FrmPortConfiguration::Command1Click);
    connect(Command2, &QPushButton::clicked, this, &FrmPortConfiguration::Command2Click);
    connect(Command3, &QPushButton::clicked, this, &FrmPortConfiguration::Command3Click);
    connect(Command4, &QPushButton::clicked, this, &FrmPortConfiguration::Command4Click);

    // Last, because loadSteps uses every widget made above.
    loadSteps();
}

FrmPortConfiguration::~FrmPortConfiguration() = default;

void FrmPortConfiguration::loadSteps()
{
    // The probe opens every port, the poller's too: keep the poller off the bus meanwhile.
    if (PollerControl *poller = Poller()) {
        poller->setCounterEnabled(false);
        poller->closePort();
    }
    Combo1->clear();
    // The text is cleared before probing so no earlier port text survives when no port opens.
    Combo1->setEditText(QString());
    EnumeratePorts();
    Combo2->setEditText(QStringLiteral("9600"));
    List1->addItems(loadPorts());
    // Run after the list is filled, so the first found port is compared with the saved entries.
    evaluateMatch();
    Timer1->setEnabled(true);
    // Only the counter is switched back on; the port closed above is not reopened here.
    resumePoller();
}

void FrmPortConfiguration::EnumeratePorts()
{
    // Numbers are tried in ascending order: if only 3 and 5 open, the box gets COM3 then COM5 and
    // its text becomes COM3.
    for (int i = 1; i <= kLastProbedPort; ++i)
        if (m_probe && m_probe(i))
            Combo1->addItem(QStringLiteral("COM%1").arg(i));
    Combo1->setEditText(Combo1->count() > 0 ? Combo1->itemText(0) : QString());
}

QStringList FrmPortConfiguration::entries() const
{
    // Texts in row order, so an index into this list is also a row of List1.
    QStringList list;
    for (int i = 0; i < List1->count(); ++i)
        list << List1->item(i)->text();
    return list;
}

void FrmPortConfiguration::evaluateMatch()
{
    const auto match = matchingEntry(entries(), Combo1->currentText());
    // -1 stands for no entry of the list matching the port text.
    MatchIndex = match.value_or(-1);
    Command1->setText(match ? QStringLiteral("更新") : QStringLiteral("添加"));
}

void FrmPortConfiguration::Command1Click()
{
    const QString port = Combo1->currentText();
    const QString baud = Combo2->currentText();
    // Update needs both a matching row and the label still reading update; only an add refuses
    // empty port or baud text.
    const bool update = MatchIndex >= 0 && Command1->text() == QStringLiteral("更新");
    if (!update && (port.isEmpty() || baud.isEmpty()))
        return;
    // An entry the serial port cannot parse would only fail silently later: refuse it now.
    auto problem = portTextProblem(port);
    // The baud is checked only when the port passed, so one warning at most is shown.
    if (!problem)
        problem = baudTextProblem(baud);
    if (problem) {
        platform::showMessage(*problem, platform::MessageButtons::Ok, platform::MessageIcon::Warning, this);
        return;
    }
    // For example COM3 and 9600 give the entry COM3,9600.
    const QString entry = port + u',' + baud;
    if (update)
        List1->item(MatchIndex)->setText(entry);
    else
        List1->addItem(entry);
    // Re-run so the button label and MatchIndex follow the changed list.
    evaluateMatch();
}

void FrmPortConfiguration::Command2Click()
{
    const int row = List1->currentRow();
    // A row must be current and also selected; otherwise nothing is removed.
    if (row < 0 || !List1->currentItem() || !List1->currentItem()->isSelected())
        return;
    // takeItem hands the item back to the caller, so it is deleted here; rows below move up, hence
    // the new match.
    delete List1->takeItem(row);
    evaluateMatch();
}

void FrmPortConfiguration::Command3Click()
{
    // On a failed save the dialog stays open and changed stays false.
    if (!savePorts(entries())) {
        platform::showMessage(QStringLiteral("端口列表无法保存到设置文件，请检查文件是否可写。"),
                              platform::MessageButtons::Ok, platform::MessageIcon::Warning, this);
        return;
    }
    changed = true;
    // Ports the program no longer uses are let go now, not after their idle time.
    platform::SerialIo::releaseIdlePorts();
    resumePoller();
    done(QDialog::Accepted);
}

void FrmPortConfiguration::Command4Click()
{
    changed = false;
    resumePoller();
    done(QDialog::Rejected);
}

// Escape ends up here, so it clears changed and resumes the poller exactly as Cancel does.
void FrmPortConfiguration::reject()
{
    Command4Click();
}

void FrmPortConfiguration::closeEvent(QCloseEvent *event)
{
    resumePoller();
    QDialog::closeEvent(event);
}

void FrmPortConfiguration::resumePoller()
{
    if (PollerControl *poller = Poller())
        poller->setCounterEnabled(true);
}

}  // namespace lumaro::core
