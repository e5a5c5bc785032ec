/*
 * Sends one-shot factory commands (reset, clear history, two RS485 roles, restart) to the
 * controller of the chosen station. Each button maps to a FactoryCommand through kButtons;
 * sendCommand checks the station and device ID, asks first when the command's spec requires it,
 * builds the frame and sends it through a DialogPort. The spec's commState is stored in CommState
 * so that onReply can have CheckFactoryReply interpret the answer against the asked address.
 * Closing only hides the dialog and releases the port.
 */
#include "app/device/FrmFactoryOperation.h"

#include "app/core/MainWindowLink.h"
#include "app/core/StationTable.h"
#include "app/device/DeviceTexts.h"
#include "app/monitoring/SerialChannel.h"
#include "platform/base/CommandButton.h"
#include "platform/base/MessageBox.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace lumaro::device {
namespace {

using Button = QPushButton *FrmFactoryOperation::*;

// One table serves to create, caption, connect and look up every button, so each command has
// exactly one button.
constexpr std::pair<FactoryCommand, Button> kButtons[] = {
    {FactoryCommand::FactoryReset, &FrmFactoryOperation::Command1},
    {FactoryCommand::ClearHistory, &FrmFactoryOperation::Command2},
    {FactoryCommand::Rs485Communication, &FrmFactoryOperation::Command3},
    {FactoryCommand::Rs485Parallel, &FrmFactoryOperation::Command4},
    {FactoryCommand::Restart, &FrmFactoryOperation::Command5},
};

}  // namespace

FrmFactoryOperation::FrmFactoryOperation(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("系统设置"));
    if (core::MainWindowLink *main = core::MainWindow(); main && main->widget())
        setWindowIcon(main->widget()->windowIcon());
    buildWindow();

    // The DialogPort owns the serial channel, and every reply it decodes is passed to onReply.
    m_port = new DialogPort(this, [this](const core::Bytes &reply) { onReply(reply); });
    MSComm1 = m_port->channel();

    connect(Combo1, &QComboBox::currentIndexChanged, this, &FrmFactoryOperation::stationChoice);
    // activated fires even when the same entry is chosen again, which also refreshes the ID box
    // and clears the role text.
    connect(Combo1, &QComboBox::activated, this, &FrmFactoryOperation::stationChoice);
    for (const auto &[command, member] : kButtons)
        connect(this->*member, &QPushButton::clicked, this, [this, command = command] { sendCommand(command); });
}

void FrmFactoryOperation::buildWindow()
{
    Combo1 = new QComboBox(this);
    TextDeviceId = new QLineEdit(this);
    // Disabled: the ID comes only from the station table when a station is chosen.
    TextDeviceId->setEnabled(false);
    for (const auto &[command, member] : kButtons)
        this->*member = new platform::CommandButton(QString::fromUtf16(FactoryCommandOf(command).caption), this);
    Command1->setToolTip(QStringLiteral("恢复设置参数到默认，同时清除历史数据"));
    Command2->setToolTip(QStringLiteral("仅清除历史数据"));
    Text1 = new QLineEdit(this);
    // Shows the role text a reply reports; the operator cannot edit it.
    Text1->setReadOnly(true);

    auto *station = new QFormLayout;
    station->addRow(QStringLiteral("选择站点"), Combo1);
    station->addRow(QStringLiteral("设备ID"), TextDeviceId);

    auto *factory = new QGroupBox(this);
    auto *factoryRow = new QHBoxLayout(factory);
    factoryRow->addWidget(Command1);
    factoryRow->addWidget(Command2);

    auto *role = new QGroupBox(QStringLiteral("部分控制器支持"), this);
    auto *roleLayout = new QVBoxLayout(role);
    auto *roleButtons = new QHBoxLayout;
    roleButtons->addWidget(Command3);
    roleButtons->addWidget(Command4);
    roleLayout->addLayout(roleButtons);
    roleLayout->addWidget(Text1);

    auto *restart = new QGroupBox(this);
    auto *restartRow = new QHBoxLayout(restart);
    restartRow->addWidget(Command5);
    restartRow->addStretch(1);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(station);
    layout->addWidget(factory);
    layout->addWidget(role);
    layout->addWidget(restart);
}

QPushButton *FrmFactoryOperation::button(FactoryCommand command) const
{
    // Linear search over kButtons; returns nullptr for a command with no entry.
    for (const auto &[c, member] : kButtons)
        if (c == command)
            return this->*member;
    return nullptr;
}

void FrmFactoryOperation::stationChoice()
{
    TextDeviceId->setText(core::GetDeviceIdByStation(Combo1->currentText()));
    // A single space clears the previous station's role result.
    Text1->setText(QStringLiteral(" "));
}

void FrmFactoryOperation::sendCommand(FactoryCommand command)
{
    const FactoryCommandSpec &spec = FactoryCommandOf(command);
    // Set before any check, so onReply reads replies as the kind of the most recent click.
    CommState = spec.commState;
    const QString station = Combo1->currentText();
    // After the dialog was closed and opened again the box is empty until a station is
    // chosen again; an empty box would address the whole bus.
    if (station.isEmpty() || TextDeviceId->text().trimmed().isEmpty()) {
        platform::showMessage(kChooseStation, platform::MessageButtons::Ok, platform::MessageIcon::None, this);
        return;
    }
    // The box may contain text that cannot be sent as an address; that case gets the range message
    // instead of a frame.
    const auto address = core::SendableDeviceId(TextDeviceId->text());
    if (!address) {
        platform::showMessage(kDeviceIdRange, platform::MessageButtons::Ok, platform::MessageIcon::None, this);
        return;
    }
    // Only commands whose spec has asksFirst ask for confirmation; any answer other than Yes
    // cancels.
    if (spec.asksFirst
        && platform::showMessage(FactoryQuestion(station, spec), platform::MessageButtons::YesNo,
                                 platform::MessageIcon::Question, this)
               != platform::MessageAnswer::Yes)
        return;
    // The frame is built from the box text and the command's tail bytes; if it cannot be built,
    // nothing is sent and no message is shown.
    const auto frame = core::RequestFrame(TextDeviceId->text(), spec.tail);
    if (!frame)
        return;
    // The address is remembered so that CheckFactoryReply can judge each reply against the address
    // that was asked.
    m_askedAddress = *address;
    // The port comes from the station table, not from the ID box.
    m_port->send(core::GetPortByStation(station), *frame);
}

void FrmFactoryOperation::onReply(const core::Bytes &reply)
{
    const auto outcome = CheckFactoryReply(CommState, m_askedAddress, reply);
    // Replies CheckFactoryReply does not accept are dropped without a message.
    if (!outcome)
        return;
    // Only outcomes that carry role text update Text1.
    if (outcome->roleText)
        Text1->setText(*outcome->roleText);
    platform::showMessage(outcome->message, platform::MessageButtons::Ok, platform::MessageIcon::None, this);
}

void FrmFactoryOperation::done(int result)
{
    // The dialog is only hidden; a request still waiting gives its port back.
    m_port->release();
    TextDeviceId->clear();
    QDialog::done(result);
}

}  // namespace lumaro::device
