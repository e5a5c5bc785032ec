/*
 * Runs the load output mode dialog. A station is chosen; Read sends the load-mode read request,
 * and Set sends a three-register write built by LoadModeToWrite. Both go through one DialogPort,
 * whose replies come back to onReply. CommState tells onReply which of the two requests is
 * waiting, and sendRequest records in m_askedAddress and m_askedStation who was asked. A good read
 * reply fills the option buttons and lists and records the station in m_readStation, and Set
 * refuses to send until that station is the one chosen. The light-control values a write sends
 * live in m_storedOnVolt and m_storedDelay, which the lists feed only while light control is
 * chosen.
 */
#include "app/device/FrmGeneralGLoadConfiguration.h"

#include "app/core/MainWindowLink.h"
#include "app/core/StationTable.h"
#include "app/device/DeviceTexts.h"
#include "app/monitoring/SerialChannel.h"
#include "platform/base/CommandButton.h"
#include "platform/base/MessageBox.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace lumaro::device {
namespace {

using Option = QRadioButton *FrmGeneralGLoadConfiguration::*;

// The option buttons from top to bottom, with the mode each stands for.
struct OptionButton {
    LoadWorkingMode mode;
    Option member;
    const char16_t *caption;
};

// Each of the five LoadWorkingMode values appears exactly once, so optionButton finds a button for
// every value of the enum, and chosenMode reports the one checked button of the exclusive group.
constexpr OptionButton kOptions[] = {
    {LoadWorkingMode::LightControl, &FrmGeneralGLoadConfiguration::Option3, u"光控开/关"},
    {LoadWorkingMode::LightAndTime, &FrmGeneralGLoadConfiguration::Option5, u"光时控"},
    {LoadWorkingMode::Manual, &FrmGeneralGLoadConfiguration::Option4, u"手动模式"},
    {LoadWorkingMode::Debug, &FrmGeneralGLoadConfiguration::Option6, u"调试模式"},
    {LoadWorkingMode::AlwaysOn, &FrmGeneralGLoadConfiguration::Option7, u"常开模式"},
};

// Builds an editable list of the whole numbers first..last; for example, 4..10 gives seven items.
// NoInsert keeps typed text out of the items, and index -1 leaves the list blank until a value is
// read or chosen.
QComboBox *numberList(QWidget *parent, int first, int last)
{
    auto *list = new QComboBox(parent);
    list->setEditable(true);
    list->setInsertPolicy(QComboBox::NoInsert);
    for (int n = first; n <= last; ++n)
        list->addItem(QString::number(n));
    list->setCurrentIndex(-1);
    return list;
}

void tell(QWidget *parent, const QString &text)
{
    platform::showMessage(text, platform::MessageButtons::Ok, platform::MessageIcon::None, parent);
}

}  // namespace

FrmGeneralGLoadConfiguration::FrmGeneralGLoadConfiguration(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("负载控制配置"));
    if (core::MainWindowLink *main = core::MainWindow(); main && main->widget())
        setWindowIcon(main->widget()->windowIcon());
    buildWindow();

    // Every reply the port delivers goes to onReply; MSComm1 only exposes the port's channel.
    m_port = new DialogPort(this, [this](const core::Bytes &reply) { onReply(reply); });
    MSComm1 = m_port->channel();

    // The device ID box follows the station text both while typing and when an item is chosen from
    // the list.
    const auto showDeviceId = [this] { TextDeviceId->setText(core::GetDeviceIdByStation(Combo1->currentText())); };
    connect(Combo1, &QComboBox::editTextChanged, this, showDeviceId);
    connect(Combo1, &QComboBox::activated, this, showDeviceId);
    connect(Command1, &QPushButton::clicked, this, &FrmGeneralGLoadConfiguration::Command1Click);
    connect(Command2, &QPushButton::clicked, this, &FrmGeneralGLoadConfiguration::Command2Click);
    // Clicking the light-control option and having it switched on by code, as selectOption does
    // after a read, both bring the stored values back into the lists.
    connect(Option3, &QRadioButton::clicked, this, &FrmGeneralGLoadConfiguration::showStoredLightValues);
    connect(Option3, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            showStoredLightValues();
    });
    // Typing or choosing a light-control value changes what a write sends only while
    // light control is chosen.
    const std::pair<QComboBox *, QString FrmGeneralGLoadConfiguration::*> stored[] = {
        {ComboOnVolt, &FrmGeneralGLoadConfiguration::m_storedOnVolt},
        {ComboOnDelay, &FrmGeneralGLoadConfiguration::m_storedDelay},
    };
    // Because the stored value is written only while Option3 is checked, a list that is cleared or
    // filled by code under another mode leaves the stored values untouched.
    for (const auto &[list, member] : stored)
        connect(list, &QComboBox::editTextChanged, this, [this, member = member](const QString &text) {
            if (Option3->isChecked())
                this->*member = text;
        });
}

void FrmGeneralGLoadConfiguration::buildWindow()
{
    Combo1 = new QComboBox(this);
    Combo1->setEditable(true);
    Combo1->setInsertPolicy(QComboBox::NoInsert);
    TextDeviceId = new QLineEdit(this);
    TextDeviceId->setEnabled(false);
    Command1 = new platform::CommandButton(QStringLiteral("读取"), this);
    Command2 = new platform::CommandButton(QStringLiteral("设置"), this);

    Frame1 = new QGroupBox(QStringLiteral("负载输出模式选择"), this);
    m_options = new QButtonGroup(this);
    // Each radio button is stored through its member pointer, so the named members exist before
    // the grid below places them.
    for (const OptionButton &option : kOptions) {
        auto *button = new QRadioButton(QString::fromUtf16(option.caption), Frame1);
        this->*option.member = button;
        m_options->addButton(button);
    }
    ComboOnVolt = numberList(Frame1, 4, 10);
    ComboOnDelay = numberList(Frame1, 1, 60);
    // The work-hours list offers exactly the mode values 1 to 14 that mean light and time control.
    Combo2 = numberList(Frame1, kFirstWorkHours, kLastWorkHours);

    auto *modes = new QGridLayout(Frame1);
    modes->addWidget(Option3, 0, 0);
    modes->addWidget(new QLabel(QStringLiteral("光控开电压（V）"), Frame1), 0, 1);
    modes->addWidget(ComboOnVolt, 0, 2);
    modes->addWidget(new QLabel(QStringLiteral("延时（分钟）"), Frame1), 0, 3);
    modes->addWidget(ComboOnDelay, 0, 4);
    modes->addWidget(Option5, 1, 0);
    modes->addWidget(new QLabel(QStringLiteral("工作时间  (小时)"), Frame1), 1, 1);
    modes->addWidget(Combo2, 1, 2);
    modes->addWidget(Option4, 2, 0);
    modes->addWidget(Option6, 3, 0);
    modes->addWidget(Option7, 4, 0);

    auto *station = new QFormLayout;
    station->addRow(QStringLiteral("选择站点"), Combo1);
    station->addRow(QStringLiteral("设备ID"), TextDeviceId);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(station);
    layout->addWidget(Frame1);
    layout->addLayout(buttons);
}

QRadioButton *FrmGeneralGLoadConfiguration::optionButton(LoadWorkingMode mode) const
{
    for (const OptionButton &option : kOptions)
        if (option.mode == mode)
            return this->*option.member;
    return nullptr;
}

// Returns nullopt when no button is checked, as after ClearAll or before any read.
std::optional<LoadWorkingMode> FrmGeneralGLoadConfiguration::chosenMode() const
{
    for (const OptionButton &option : kOptions)
        if ((this->*option.member)->isChecked())
            return option.mode;
    return std::nullopt;
}

void FrmGeneralGLoadConfiguration::selectOption(std::optional<LoadWorkingMode> mode)
{
    // A mode is shown by checking its button; the exclusive group then unchecks the previous one.
    if (mode) {
        optionButton(*mode)->setChecked(true);
        return;
    }
    // An exclusive group cannot be emptied button by button.
    m_options->setExclusive(false);
    for (QAbstractButton *button : m_options->buttons())
        button->setChecked(false);
    m_options->setExclusive(true);
}

void FrmGeneralGLoadConfiguration::showStoredLightValues()
{
    // Copies first: showing one list's value would store it before the other is shown.
    const QString volt = m_storedOnVolt;
    const QString delay = m_storedDelay;
    ComboOnVolt->setEditText(volt);
    ComboOnDelay->setEditText(delay);
}

void FrmGeneralGLoadConfiguration::ClearAll()
{
    Combo1->setCurrentIndex(-1);
    Combo1->setEditText(QString());
    TextDeviceId->clear();
    // The options are unchecked before the lists are cleared. If light control were still chosen,
    // clearing the lists would overwrite the stored values with empty text.
    selectOption(std::nullopt);
    // No option is chosen now, so the stored light-control values stay.
    for (QComboBox *list : {ComboOnVolt, ComboOnDelay, Combo2}) {
        list->setCurrentIndex(-1);
        list->setEditText(QString());
    }
}

bool FrmGeneralGLoadConfiguration::sendRequest(const QString &station, const core::Bytes &payload)
{
    const auto frame = core::AppendCrc(payload);
    // If the CRC step rejects the payload, nothing is sent, and the asked station and address stay
    // as they were.
    if (!frame)
        return false;
    m_askedStation = station;
    // The first payload byte is the device ID, so onReply keeps only replies whose first byte
    // matches, e.g. 0x05 for device 5.
    m_askedAddress = payload.front();
    m_port->send(core::GetPortByStation(station), *frame);
    return true;
}

void FrmGeneralGLoadConfiguration::Command1Click()
{
    const QString station = Combo1->currentText();
    if (station.isEmpty()) {
        tell(this, kChooseStation);
        return;
    }
    // CommState is set only after a station is chosen, so an empty choice leaves the previous
    // request's state in place.
    CommState = 1;
    const auto frame = core::RequestFrame(core::GetDeviceIdByStation(station), core::request::kReadLoadMode);
    if (!frame) {
        tell(this, kDeviceIdRange);
        return;
    }
    // The last two bytes of RequestFrame's frame are dropped because sendRequest appends a CRC
    // again.
    sendRequest(station, core::Bytes(frame->begin(), frame->end() - 2));
}

void FrmGeneralGLoadConfiguration::Command2Click()
{
    CommState = 2;
    const QString station = Combo1->currentText();
    if (station.isEmpty()) {
        tell(this, kChooseStation);
        return;
    }
    // The stored values belong to the station last read; another station's block
    // never goes out.
    const bool readDone = !m_readStation.isEmpty() && station == m_readStation;
    // For example, reading station A and then choosing B gives readDone false, so LoadModeToWrite
    // answers kReadFirst. The delay and ON voltage passed are the stored values, not the lists'
    // current texts.
    const auto block = LoadModeToWrite({readDone, chosenMode(), Combo2->currentText(), m_storedDelay, m_storedOnVolt});
    if (const auto *refusal = std::get_if<QString>(&block)) {
        tell(this, *refusal);
        return;
    }
    const auto deviceId = core::SendableDeviceId(core::GetDeviceIdByStation(station));
    const auto payload = deviceId ? EncodeLoadModeWrite(*deviceId, std::get<LoadModeBlock>(block)) : std::nullopt;
    // A device ID that SendableDeviceId rejects and a block that EncodeLoadModeWrite refuses both
    // end in the same device-ID message.
    if (!payload) {
        tell(this, kDeviceIdRange);
        return;
    }
    sendRequest(station, *payload);
}

void FrmGeneralGLoadConfiguration::onReply(const core::Bytes &reply)
{
    // Only the controller asked is heard.
    if (reply.front() != m_askedAddress)
        return;
    if (CommState == 1) {
        // A decodable read reply marks its station as read. A reply of the wrong length is still
        // handed to ShowLoadMode, which ignores it.
        if (DecodeLoadModeBlock(reply))
            m_readStation = m_askedStation;
        ShowLoadMode(reply);
    } else if (CommState == 2 && IsLoadModeWriteAck(reply, m_askedAddress)) {
        tell(this, kSetSucceeded);
    }
}

void FrmGeneralGLoadConfiguration::ShowLoadMode(const core::Bytes &reply)
{
    const auto block = DecodeLoadModeBlock(reply);
    if (!block)
        return;
    // The stored values and the lists are cleared first, so nothing from a previous station
    // survives. Clearing a light-control list while Option3 is checked also stores empty text,
    // which the assignments at the end replace.
    m_storedOnVolt.clear();
    m_storedDelay.clear();
    for (QComboBox *list : {ComboOnVolt, ComboOnDelay, Combo2}) {
        list->setCurrentIndex(-1);
        list->setEditText(QString());
    }
    const QString volt = QString::number(block->onVoltage);
    const QString delay = QString::number(block->lightControlDelay);
    // Modes 18 to 255 leave the options as they were.
    if (const auto mode = OptionOfMode(block->workingMode)) {
        // Checking Option3 here fires its toggled handler, which shows the just-cleared stored
        // values. The two setEditText calls below then show the read values and, because Option3
        // is checked, store them as well.
        selectOption(*mode);
        if (*mode == LoadWorkingMode::LightControl) {
            ComboOnVolt->setEditText(volt);
            ComboOnDelay->setEditText(delay);
        } else if (*mode == LoadWorkingMode::LightAndTime) {
            // In light and time control the mode value is itself the number of hours, so mode 5
            // shows 5 in Combo2.
            Combo2->setEditText(QString::number(block->workingMode));
        }
    }
    // The read values are kept whatever the mode. For example, mode 5 with delay 10 and voltage 6
    // leaves the light lists empty but stores "6" and "10"; these reappear if light control is
    // then chosen and go out with the next Set.
    m_storedOnVolt = volt;
    m_storedDelay = delay;
}

void FrmGeneralGLoadConfiguration::done(int result)
{
    // The dialog is only hidden; a request still waiting gives its port back.
    m_port->release();
    QDialog::done(result);
}

}  // namespace lumaro::device
