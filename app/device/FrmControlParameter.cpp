#include "app/device/FrmControlParameter.h"

#include "app/core/MainWindowLink.h"
#include "app/core/NumberText.h"
#include "app/core/StationTable.h"
#include "app/device/BatteryTypePresets.h"
#include "app/device/DeviceTexts.h"
#include "app/device/ParameterRules.h"
#include "app/device/ParameterSettingsFile.h"
#include "app/monitoring/SerialChannel.h"
#include "platform/base/CommandButton.h"
#include "platform/base/MessageBox.h"
#include "platform/base/WinTimer.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QVBoxLayout>

namespace lumaro::device {
namespace {

using P = FrmControlParameter;
using Box = QLineEdit *P::*;
using List = QComboBox *P::*;
using F = ParameterField;

// One row of the parameter panel: the field (its label comes from the register
// table), the reference box with its design text, and the current-value control.
struct PanelRow {
    F field;
    Box reference;
    const char16_t *referenceText;  // nullptr: filled by code (the rated charge current)
    Box box;                        // nullptr for a list
    List list;
};

constexpr PanelRow kLeftRows[] = {
    {F::BatteryType, &P::RefBatteryType, u"Sealed", nullptr, &P::Combo2},
    {F::OverVolt, &P::RefOverVolt, u"16.00", &P::SetOverVolt, nullptr},
    {F::ChargeLimitVolt, &P::Text2, u"15.50", &P::TextLimit, nullptr},
    {F::EqualizeVolt, &P::RefEqualizeVolt, u"14.60", &P::SetEqualizeVolt, nullptr},
    {F::BoostVolt, &P::RefBoostVolt, u"14.40", &P::SetBoostVolt, nullptr},
    {F::FloatVolt, &P::RefFloatVolt, u"13.80", &P::SetFloatVolt, nullptr},
    {F::BoostReturnVolt, &P::RefBoostReturnVolt, u"13.20", &P::SetBoostReturnVolt, nullptr},
    {F::OverDischargeReturnVolt, &P::RefOverDischargeReturnVolt, u"12.60", &P::SetOverDischargeReturnVolt, nullptr},
    {F::LowVoltAlarm, &P::RefLowVoltAlarm, u"12.00", &P::SetLowVoltAlarm, nullptr},
    {F::OverDischargeVolt, &P::RefOverDischargeVolt, u"11.10", &P::SetOverDischargeVolt, nullptr},
    {F::DischargeLimitVolt, &P::RefDischargeLimitVolt, u"10.60", &P::SetDischargeLimitVolt, nullptr},
};

constexpr PanelRow kRightRows[] = {
    {F::ChargeCurrent, &P::SetCurrText2, nullptr, &P::SetChargeCurr, nullptr},
    {F::SystemVoltage, &P::RefSystemVolt, u"Auto", nullptr, &P::Combo4},
    {F::ChargeMode, &P::RefChargeMode, u"Volt.Comp.", nullptr, &P::Combo3},
    {F::EqualizeInterval, &P::RefEqualizeInterval, u"30", &P::SetEqualizeInterval, nullptr},
    {F::EqualizeTime, &P::RefEqualizeTime, u"120", &P::SetEqualizeTime, nullptr},
    {F::BoostTime, &P::RefBoostTime, u"120", &P::SetBoostTime, nullptr},
    {F::TempComp, &P::RefTempComp, u"-3", &P::SetTempComp, nullptr},
    {F::Capacity, &P::RefCapacity, u"200", &P::SetCapacity, nullptr},
    {F::OverDischargeDelay, &P::RefOverDischargeDelay, u"5", &P::SetOverDischargeDelay, nullptr},
    {F::FullSoc, &P::RefFullSoc, u"100", &P::SetFullSoc, nullptr},
    {F::DischargeLimitSoc, &P::RefDischargeLimitSoc, u"30", &P::SetDischargeLimitSoc, nullptr},
};

// What a read fills, in its order: the battery type first (its presets are then
// overwritten by the read values, its locks stay), the charge mode, a first run of
// boxes, the system voltage, the rest of the boxes.
constexpr F kReadOrder[] = {
    F::BatteryType,     F::ChargeMode,         F::ChargeCurrent,        F::Capacity,
    F::TempComp,        F::OverVolt,           F::ChargeLimitVolt,      F::EqualizeVolt,
    F::BoostVolt,       F::FloatVolt,          F::BoostReturnVolt,      F::FullSoc,
    F::SystemVoltage,   F::BoostTime,          F::EqualizeTime,         F::EqualizeInterval,
    F::OverDischargeDelay, F::DischargeLimitVolt, F::OverDischargeReturnVolt, F::LowVoltAlarm,
    F::OverDischargeVolt,  F::DischargeLimitSoc,
};

// Restore: each current-value control from the reference box of its row, in this
// order; the charge limit is not restored and the charge current comes last, from
// the rated charge current.
constexpr F kRestoreOrder[] = {
    F::BatteryType,        F::ChargeMode,         F::Capacity,          F::TempComp,
    F::OverVolt,           F::EqualizeVolt,       F::BoostVolt,         F::FloatVolt,
    F::BoostReturnVolt,    F::FullSoc,            F::SystemVoltage,     F::BoostTime,
    F::EqualizeTime,       F::EqualizeInterval,   F::OverDischargeDelay, F::DischargeLimitVolt,
    F::OverDischargeReturnVolt, F::LowVoltAlarm,  F::OverDischargeVolt, F::DischargeLimitSoc,
};

// Emptied by ClearAll, in this order: a box is emptied, a list loses its selection.
struct ClearStep {
    Box box;
    List list;
};
constexpr ClearStep kClearOrder[] = {
    {&P::TextRatedVolt, nullptr},        {&P::TextRatedLoadCurr, nullptr},   {&P::TextRatedChargeCurr, nullptr},
    {&P::TextDeviceId, nullptr},         {nullptr, &P::Combo2},              {nullptr, &P::Combo3},
    {&P::SetCapacity, nullptr},          {&P::SetTempComp, nullptr},         {&P::SetOverVolt, nullptr},
    {&P::SetEqualizeVolt, nullptr},      {&P::SetBoostVolt, nullptr},        {&P::SetFloatVolt, nullptr},
    {&P::SetBoostReturnVolt, nullptr},   {&P::SetFullSoc, nullptr},          {nullptr, &P::Combo4},
    {&P::SetBoostTime, nullptr},         {&P::SetEqualizeTime, nullptr},     {&P::SetEqualizeInterval, nullptr},
    {&P::SetOverDischargeDelay, nullptr}, {&P::SetDischargeLimitVolt, nullptr}, {&P::SetOverDischargeReturnVolt, nullptr},
    {&P::SetLowVoltAlarm, nullptr},      {&P::SetOverDischargeVolt, nullptr}, {&P::SetDischargeLimitSoc, nullptr},
    {&P::TextLimit, nullptr},            {&P::SetChargeCurr, nullptr},       {&P::SetCurrText2, nullptr},
};

// The controls whose background shows their lock.
constexpr Box kLockableBoxes[] = {
    &P::SetOverVolt,          &P::SetEqualizeVolt,      &P::SetBoostVolt,        &P::SetFloatVolt,
    &P::SetBoostReturnVolt,   &P::SetOverDischargeReturnVolt, &P::SetLowVoltAlarm, &P::SetOverDischargeVolt,
    &P::SetDischargeLimitVolt, &P::SetEqualizeInterval, &P::SetEqualizeTime,     &P::SetBoostTime,
    &P::SetTempComp,          &P::SetCapacity,          &P::SetOverDischargeDelay, &P::SetFullSoc,
    &P::SetDischargeLimitSoc,
};

const QString kReadFirstText = QStringLiteral("请先读数据");
const QString kLithiumAutoText = QStringLiteral("锂电池不支持自动识别!");
const QString kAuto = QStringLiteral("Auto");
const QString kLithium = QStringLiteral("LI");
const QString kSoc = QStringLiteral("SOC");
const QString kVoltComp = QStringLiteral("Volt.Comp.");
const QString kTextFilter = QStringLiteral("*.txt");

constexpr int kBlinkMs = 1000;
constexpr int kPaintMs = 200;
// As long as the live page waits before it gives the port back.
constexpr int kReplyDeadlineMs = 500;

void message(QWidget *parent, const QString &text)
{
    platform::showMessage(text, platform::MessageButtons::Ok, platform::MessageIcon::None, parent);
}

// Selects the entry of exactly this text (case-sensitive); none for the empty text.
void selectEntry(QComboBox *list, const QString &text)
{
    list->setCurrentIndex(text.isEmpty() ? -1 : list->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

QLineEdit *shownOnlyBox(QWidget *parent, const QString &text = {})
{
    auto *box = new QLineEdit(text, parent);
    box->setEnabled(false);
    return box;
}

QComboBox *dropDownList(QWidget *parent, const QStringList &items = {})
{
    auto *list = new QComboBox(parent);
    list->addItems(items);
    list->setCurrentIndex(-1);
    return list;
}

template <std::size_t N>
QStringList entryTexts(const std::array<const char16_t *, N> &entries)
{
    QStringList texts;
    for (const char16_t *entry : entries)
        texts << QString::fromUtf16(entry);
    return texts;
}

void setBackground(QWidget *widget, QPalette::ColorRole role)
{
    const QColor wanted = QApplication::palette().color(role);
    QPalette palette = widget->palette();
    bool changed = false;
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        for (QPalette::ColorRole target : {QPalette::Base, QPalette::Button}) {
            if (palette.color(group, target) != wanted) {
                palette.setColor(group, target, wanted);
                changed = true;
            }
        }
    }
    if (changed)
        widget->setPalette(palette);
}

void setTextColour(QWidget *widget, const QColor &colour)
{
    QPalette palette = widget->palette();
    if (palette.color(QPalette::Active, QPalette::ButtonText) == colour
        && palette.color(QPalette::Active, QPalette::Text) == colour)
        return;
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::ButtonText, colour);
        palette.setColor(group, QPalette::Text, colour);
    }
    widget->setPalette(palette);
}

}  // namespace

FrmControlParameter::FrmControlParameter(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("控制参数"));
    if (core::MainWindowLink *main = core::MainWindow(); main && main->widget())
        setWindowIcon(main->widget()->windowIcon());
    buildWindow();
    setFocusOrder();

    MSComm1 = new monitoring::SerialChannel(this);
    MSComm1->setDecoder([this](const core::Bytes &reply) { onReply(reply); });
    m_replyDeadline.setSingleShot(true);
    m_replyDeadline.setInterval(kReplyDeadlineMs);
    connect(&m_replyDeadline, &QTimer::timeout, MSComm1, &monitoring::SerialChannel::giveBackPort);

    Timer1 = new platform::WinTimer(this, kBlinkMs);
    Timer2 = new platform::WinTimer(this, kPaintMs);
    connect(Timer1, &platform::WinTimer::tick, this, &FrmControlParameter::blinkTick);
    connect(Timer2, &platform::WinTimer::tick, this, &FrmControlParameter::paintLockedBoxes);
    Timer1->pauseWhileHidden(this);
    Timer2->pauseWhileHidden(this);
    Timer1->setEnabled(true);
    Timer2->setEnabled(true);

    // Only a pick by the operator is a station choice: the main window filling or
    // emptying the list is not.
    connect(Combo1, &QComboBox::activated, this, &FrmControlParameter::stationChoice);
    // A list's handler runs whenever its selection changes, by the operator or by code.
    connect(Combo2, &QComboBox::currentIndexChanged, this, &FrmControlParameter::batteryTypeChanged);
    connect(Combo3, &QComboBox::currentIndexChanged, this, &FrmControlParameter::chargeModeChanged);
    // Any selection of a system voltage after a read, also of the entry already shown.
    connect(Combo4, &QComboBox::currentIndexChanged, this, &FrmControlParameter::systemVoltageChosen);
    connect(Combo4, &QComboBox::activated, this, &FrmControlParameter::systemVoltageChosen);
    // Two boxes follow their rule on every change of their text, also by code.
    connect(SetTempComp, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (const QString ruled = TempCompRule(text); ruled != text)
            SetTempComp->setText(ruled);
    });
    connect(SetCurrText2, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (const QString ruled = ReferenceCurrentText(TextRatedChargeCurr->text()); ruled != text)
            SetCurrText2->setText(ruled);
    });
    for (int f = 0; f < kParameterFieldCount; ++f)
        if (QLineEdit *current = box(static_cast<F>(f)))
            current->installEventFilter(this);

    // Each button first lets the box that had the focus finish its rule.
    const std::pair<QPushButton *, void (FrmControlParameter::*)()> buttons[] = {
        {Command1, &P::Command1Click}, {Command2, &P::Command2Click}, {Command3, &P::Command3Click},
        {Command4, &P::Command4Click}, {Command5, &P::Command5Click}};
    for (const auto &[button, handler] : buttons)
        connect(button, &QPushButton::clicked, this, [this, handler = handler] {
            settleFocusedBox();
            (this->*handler)();
        });

    CommonDialog1 = [this](FileDialogKind kind, const QString &filter) {
        return kind == FileDialogKind::Save ? QFileDialog::getSaveFileName(this, QString(), QString(), filter)
                                            : QFileDialog::getOpenFileName(this, QString(), QString(), filter);
    };
}

void FrmControlParameter::buildWindow()
{
    Combo1 = new QComboBox(this);
    // Filling the list must not pick a station: with a placeholder the list keeps no
    // selection when its first item arrives.
    Combo1->setPlaceholderText(QStringLiteral("选择站点"));
    Combo1->setMinimumContentsLength(12);
    TextDeviceId = shownOnlyBox(this);
    TextRatedVolt = shownOnlyBox(this, QStringLiteral("12/24/36/48/60/96(V)"));
    TextRatedLoadCurr = shownOnlyBox(this);
    TextRatedChargeCurr = shownOnlyBox(this);
    Text1 = new QLineEdit(this);
    Text1->hide();

    Combo2 = dropDownList(this, entryTexts(kBatteryTypes));
    Combo3 = dropDownList(this, entryTexts(kChargeModes));
    Combo3->setEnabled(false);
    QStringList voltages;
    for (const SystemVoltageEntry &entry : kSystemVoltages)
        voltages << QString::fromUtf16(entry.text);
    Combo4 = dropDownList(this, voltages);
    Combo4->setToolTip(QStringLiteral("蓄电池系统电压设置：系统电压设置后，为安全考虑，需重启才生效！"));

    auto *first = new QHBoxLayout;
    first->addWidget(new QLabel(QStringLiteral("选择站点"), this));
    first->addWidget(Combo1, 1);
    first->addSpacing(12);
    first->addWidget(new QLabel(QStringLiteral("设备ID"), this));
    first->addWidget(TextDeviceId);

    auto *second = new QHBoxLayout;
    const std::pair<const char16_t *, QLineEdit *> rated[] = {
        {u"额定电压(V)", TextRatedVolt}, {u"额定负载电流(A)", TextRatedLoadCurr}, {u"额定充电电流(A)", TextRatedChargeCurr}};
    for (const auto &[label, box] : rated) {
        second->addWidget(new QLabel(QString::fromUtf16(label), this));
        second->addWidget(box, 1);
    }

    auto *panel = new QGroupBox(this);
    auto *groups = new QHBoxLayout(panel);
    const auto addGroup = [this, panel, groups](std::span<const PanelRow> rows) {
        auto *grid = new QGridLayout;
        grid->addWidget(new QLabel(QStringLiteral("参考值"), panel), 0, 1, Qt::AlignHCenter);
        grid->addWidget(new QLabel(QStringLiteral("当前参数"), panel), 0, 2, Qt::AlignHCenter);
        int r = 1;
        for (const PanelRow &row : rows) {
            grid->addWidget(new QLabel(QString::fromUtf16(ParameterRegisterOf(row.field).label), panel), r, 0);
            auto *reference = shownOnlyBox(panel, row.referenceText ? QString::fromUtf16(row.referenceText) : QString());
            this->*row.reference = reference;
            grid->addWidget(reference, r, 1);
            QWidget *current = nullptr;
            if (row.box) {
                this->*row.box = new QLineEdit(panel);
                current = this->*row.box;
            } else {
                current = this->*row.list;
            }
            grid->addWidget(current, r, 2);
            ++r;
        }
        grid->setColumnMinimumWidth(1, 96);
        grid->setColumnMinimumWidth(2, 110);
        grid->setRowStretch(r, 1);
        groups->addLayout(grid);
    };
    addGroup(kLeftRows);
    groups->addSpacing(16);
    addGroup(kRightRows);

    Command1 = new platform::CommandButton(QStringLiteral("读取"), this);
    Command2 = new platform::CommandButton(QStringLiteral("设置"), this);
    Command3 = new platform::CommandButton(QStringLiteral("恢复默认值"), this);
    Command4 = new platform::CommandButton(QStringLiteral("导出设置"), this);
    Command5 = new platform::CommandButton(QStringLiteral("导入设置"), this);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *button : {Command1, Command2, Command3, Command4, Command5})
        buttons->addWidget(button);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(first);
    layout->addLayout(second);
    layout->addWidget(panel, 1);
    layout->addLayout(buttons);
}

void FrmControlParameter::setFocusOrder()
{
    QList<QWidget *> order{Combo1, Command1, Command2, Command3, Command4, Command5, Combo2};
    for (const PanelRow &row : kLeftRows)
        if (row.box && row.box != &P::TextLimit)
            order << this->*row.box;
    order << Combo4 << Combo3;
    for (const PanelRow &row : kRightRows)
        if (row.box && row.box != &P::SetChargeCurr)
            order << this->*row.box;
    order << TextLimit << SetChargeCurr;
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
}

QLineEdit *FrmControlParameter::box(ParameterField field) const
{
    for (const auto &rows : {std::span<const PanelRow>(kLeftRows), std::span<const PanelRow>(kRightRows)})
        for (const PanelRow &row : rows)
            if (row.field == field && row.box)
                return this->*row.box;
    return nullptr;
}

QComboBox *FrmControlParameter::list(ParameterField field) const
{
    for (const auto &rows : {std::span<const PanelRow>(kLeftRows), std::span<const PanelRow>(kRightRows)})
        for (const PanelRow &row : rows)
            if (row.field == field && row.list)
                return this->*row.list;
    return nullptr;
}

QWidget *FrmControlParameter::control(ParameterField field) const
{
    if (QLineEdit *current = box(field))
        return current;
    return list(field);
}

void FrmControlParameter::setControl(ParameterField field, const QString &text)
{
    if (QComboBox *entries = list(field))
        selectEntry(entries, text);
    else if (QLineEdit *current = box(field))
        current->setText(text);
}

ParameterTexts FrmControlParameter::currentTexts() const
{
    ParameterTexts texts;
    for (int f = 0; f < kParameterFieldCount; ++f) {
        const auto field = static_cast<F>(f);
        if (QLineEdit *source = box(field))
            textOf(texts, field) = source->text();
        else if (QComboBox *entries = list(field))
            textOf(texts, field) = entries->currentText();
    }
    return texts;
}

void FrmControlParameter::ClearAll()
{
    for (const ClearStep &step : kClearOrder) {
        if (step.box)
            (this->*step.box)->clear();
        else
            (this->*step.list)->setCurrentIndex(-1);
    }
}

void FrmControlParameter::forgetReadBlock()
{
    ReadDone = false;
    SavedReply.assign(kParameterReplyLength, 0);
    m_savedFrom.reset();
    m_systemVoltageAsRead = false;
    m_pendingRead.reset();
}

void FrmControlParameter::stationChoice()
{
    ClearAll();
    // The block read so far belongs to the station before; its kept registers must
    // never go to this one.
    forgetReadBlock();
    CommState = 1;
    const QString station = Combo1->currentText();
    TextDeviceId->setText(QString::number(core::RoundHalfEven(core::LenientNumber(core::GetDeviceIdByStation(station)))));
    sendToStation(station, core::request::kReadProductInfo);
}

bool FrmControlParameter::sendToStation(const QString &station, const char *request)
{
    // A station without an addressable device ID (deleted meanwhile: "0") gets nothing.
    const auto frame = core::RequestFrame(core::GetDeviceIdByStation(station), request);
    if (!frame)
        return false;
    m_askedDeviceId = frame->front();
    MSComm1->OpenPortAndSend(core::GetPortByStation(station), *frame);
    m_replyDeadline.start();
    return true;
}

void FrmControlParameter::Command1Click()
{
    const QString station = Combo1->currentText();
    if (station.isEmpty()) {
        message(this, kChooseStation);
        return;
    }
    // Without the rated charge current (ClearAll empties it when the dialog opens
    // again) a write would lower the charge current to nothing; the rated values are
    // read first, and their reply starts the parameter read as after a station choice.
    if (TextRatedChargeCurr->text().isEmpty()) {
        CommState = 1;
        sendToStation(station, core::request::kReadProductInfo);
        return;
    }
    readParameters();
}

void FrmControlParameter::readParameters()
{
    const QString station = Combo1->currentText();
    if (station.isEmpty())
        return;
    CommState = 2;
    const auto deviceId = core::SendableDeviceId(core::GetDeviceIdByStation(station));
    if (sendToStation(station, core::request::kReadControlParameters) && deviceId)
        m_pendingRead = ReadStation{station, *deviceId};
}

void FrmControlParameter::onReply(const core::Bytes &reply)
{
    m_replyDeadline.stop();
    Text1->setText(core::BytesToHex(reply));
    if (!m_askedDeviceId || reply.front() != *m_askedDeviceId)
        return;
    switch (CommState) {
    case 1:
        ShowRatedInfo(reply);
        break;
    case 2:
        ShowControlParameters(reply);
        break;
    case 3:
        CheckWriteReply(reply);
        break;
    default:
        break;
    }
}

void FrmControlParameter::ShowRatedInfo(const core::Bytes &reply)
{
    const auto info = DecodeRatedInfo(reply);
    if (!info)
        return;
    if (info->ratedVoltage)
        TextRatedVolt->setText(*info->ratedVoltage);
    TextRatedLoadCurr->setText(info->ratedLoadCurrent);
    TextRatedChargeCurr->setText(info->ratedChargeCurrent);
    SetCurrText2->setText(info->ratedChargeCurrent);
    // A charge current imported while the rated one was unknown gets its range now.
    keepRange(F::ChargeCurrent);
    // Sent from inside the receive handler, the read goes out once the handler has
    // emptied the buffers and closed the port for this reply.
    readParameters();
}

void FrmControlParameter::ShowControlParameters(const core::Bytes &reply)
{
    const auto texts = DecodeControlParameters(reply);
    if (!texts)
        return;
    SavedReply = reply;
    m_savedFrom = m_pendingRead;
    m_systemVoltageAsRead = textOf(*texts, F::SystemVoltage).isEmpty();
    const QScopedValueRollback showing(m_showingRead, true);
    for (F field : kReadOrder) {
        const QString &text = textOf(*texts, field);
        if (QComboBox *entries = list(field)) {
            // A system voltage outside the list leaves the list as it was.
            if (!text.isEmpty())
                selectEntry(entries, text);
        } else if (QLineEdit *target = box(field)) {
            target->setText(text);
        }
    }
    ReadDone = true;
}

void FrmControlParameter::systemVoltageChosen()
{
    if (!m_showingRead)
        m_systemVoltageAsRead = false;
}

void FrmControlParameter::CheckWriteReply(const core::Bytes &reply)
{
    switch (CheckParameterWriteAck(reply)) {
    case WriteAck::Success:
        message(this, kWriteSucceededText);
        break;
    case WriteAck::Refused:
        message(this, kWriteRefusedText);
        break;
    case WriteAck::None:
        break;
    }
}

bool FrmControlParameter::blockReadFrom(const QString &station) const
{
    // The station's address as the station table holds it now: a station edited to
    // another address since the read is another controller.
    const auto deviceId = core::SendableDeviceId(core::GetDeviceIdByStation(station));
    return ReadDone && m_savedFrom && m_savedFrom->name == station && deviceId && m_savedFrom->deviceId == *deviceId;
}

ParameterFrameResult FrmControlParameter::BuildControlParameterFrame()
{
    if (core::LenientNumber(TextRatedChargeCurr->text()) < core::LenientNumber(SetChargeCurr->text()))
        SetChargeCurr->setText(TextRatedChargeCurr->text());
    const ParameterTexts texts = currentTexts();
    // The write goes to the controller whose block it sends back, not to the device-ID
    // box, which ClearAll empties when the dialog opens again.
    return EncodeControlParameterFrame(m_savedFrom ? m_savedFrom->deviceId : -1, texts, SavedReply,
                                       m_systemVoltageAsRead ? SystemVoltageSource::AsRead : SystemVoltageSource::List);
}

void FrmControlParameter::Command2Click()
{
    const QString station = Combo1->currentText();
    // The block read must be the one of the station now chosen, at its address.
    if (!blockReadFrom(station) || SetChargeCurr->text().isEmpty()) {
        message(this, kReadFirstText);
        return;
    }
    if (Combo4->currentText() == kAuto && Combo2->currentText() == kLithium) {
        message(this, kLithiumAutoText);
        return;
    }
    const ParameterFrameResult built = BuildControlParameterFrame();
    if (const auto *error = std::get_if<ParameterFrameError>(&built)) {
        // An address that may not be written to ends the step silently, as a failed
        // send does; a box that cannot be encoded is named.
        if (error->kind == ParameterFrameError::BadField)
            message(this, QStringLiteral("“%1”的数值无效或超出范围，参数未发送")
                              .arg(QString::fromUtf16(ParameterRegisterOf(error->field).label)));
        return;
    }
    const auto frame = core::AppendCrc(std::get<core::Bytes>(built));
    if (!frame)
        return;
    CommState = 3;
    m_askedDeviceId = frame->front();
    MSComm1->OpenPortAndSend(core::GetPortByStation(station), *frame);
    m_replyDeadline.start();
}

void FrmControlParameter::Command3Click()
{
    for (F field : kRestoreOrder) {
        const QString reference = [&] {
            for (const auto &rows : {std::span<const PanelRow>(kLeftRows), std::span<const PanelRow>(kRightRows)})
                for (const PanelRow &row : rows)
                    if (row.field == field)
                        return (this->*row.reference)->text();
            return QString();
        }();
        if (QComboBox *entries = list(field))
            selectEntry(entries, reference);
        else if (QLineEdit *target = box(field))
            target->setText(reference);
    }
    SetChargeCurr->setText(TextRatedChargeCurr->text());
}

void FrmControlParameter::batteryTypeChanged()
{
    if (const BatteryTypePreset *preset = PresetOf(Combo2->currentText())) {
        for (const PresetEntry &entry : preset->entries) {
            setControl(entry.field, PresetText(entry, currentTexts()));
            if (entry.lock != Lock::Unchanged)
                control(entry.field)->setEnabled(entry.lock == Lock::Open);
        }
    }
    // Whatever the type, also none: every voltage box shows two decimals.
    for (F field : kTwoDecimalPass)
        box(field)->setText(TwoDecimalForm(box(field)->text()));
}

void FrmControlParameter::runLeaveRule(ParameterField field)
{
    QLineEdit *current = box(field);
    const RuleContext context{Combo2->currentText(), TextRatedChargeCurr->text()};
    current->setText(LeaveRuleText(field, current->text(), context));
    if (Combo2->currentText() != kLithium)
        return;
    BoxChanges changes;
    if (field == F::BoostVolt)
        changes = BoostCoupling(currentTexts());
    else if (field == F::OverDischargeVolt)
        changes = OverDischargeCoupling(currentTexts());
    for (const auto &[target, text] : changes)
        box(target)->setText(text);
}

void FrmControlParameter::keepRange(ParameterField field)
{
    // Only an entry outside the box's range is replaced: the texts of the file stay as
    // they were saved, no coupling derives other boxes from them and no battery type
    // forces a value, so a file gives back what it holds.
    const RuleContext context{Combo2->currentText(), TextRatedChargeCurr->text()};
    QLineEdit *imported = box(field);
    imported->setText(RangeRuleText(field, imported->text(), context));
}

void FrmControlParameter::settleFocusedBox()
{
    // The box keeps the focus while a button is pressed from code or by its shortcut,
    // so the rule stays due until the focus really moves on (the rules may run twice).
    if (m_ruleDue)
        runLeaveRule(*m_ruleDue);
}

bool FrmControlParameter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        for (int f = 0; f < kParameterFieldCount; ++f) {
            const auto field = static_cast<F>(f);
            if (box(field) != watched)
                continue;
            if (event->type() == QEvent::FocusIn) {
                m_ruleDue = field;
            } else {
                // Another window or a pop-up taking the focus is no leaving of the box.
                const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
                if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
                    m_ruleDue.reset();
                    runLeaveRule(field);
                }
            }
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void FrmControlParameter::Command4Click()
{
    const QString chosen = CommonDialog1(FileDialogKind::Save, kTextFilter);
    if (chosen.isEmpty())
        return;
    const QString file = ExportFileName(chosen);
    if (!WriteParameterSettings(file, currentTexts(), QDateTime::currentDateTime())) {
        message(this, QStringLiteral("导出数据失败，无法写入文件：%1").arg(file));
        return;
    }
    message(this, QStringLiteral("导出数据成功"));
}

void FrmControlParameter::Command5Click()
{
    const QString chosen = CommonDialog1(FileDialogKind::Open, kTextFilter);
    if (chosen.isEmpty())
        return;
    const QString file = ImportFileName(chosen);
    // A pipe, a folder or a device is no settings file: opening a pipe would wait for a
    // writer with the window frozen, and a device may never end.
    if (const QFileInfo info(file); info.exists() && !info.isFile()) {
        message(this, QStringLiteral("导入数据失败，不是普通文件：%1").arg(file));
        return;
    }
    const auto texts = ReadParameterSettings(file);
    if (!texts)
        return;
    const QString type = textOf(*texts, F::BatteryType);
    if (!PresetOf(type))
        return;
    selectEntry(Combo2, type);
    static constexpr F kVoltages[] = {F::OverVolt,     F::EqualizeVolt,       F::BoostVolt,
                                      F::FloatVolt,    F::BoostReturnVolt,    F::LowVoltAlarm,
                                      F::OverDischargeVolt, F::OverDischargeReturnVolt, F::DischargeLimitVolt,
                                      F::ChargeCurrent};
    for (F field : kVoltages)
        box(field)->setText(textOf(*texts, field));
    // Any other system voltage leaves the list as it is; any other charge mode is
    // voltage compensation.
    if (const QString voltage = textOf(*texts, F::SystemVoltage); Combo4->findText(voltage) >= 0)
        selectEntry(Combo4, voltage);
    selectEntry(Combo3, textOf(*texts, F::ChargeMode) == kSoc ? kSoc : kVoltComp);
    static constexpr F kRest[] = {F::EqualizeInterval, F::EqualizeTime,       F::BoostTime, F::TempComp,
                                  F::Capacity,         F::OverDischargeDelay, F::FullSoc,   F::DischargeLimitSoc};
    for (F field : kRest)
        box(field)->setText(textOf(*texts, field));
    // Each filled box then keeps its range, so no value outside it reaches the controller.
    for (const auto &fields : {std::span<const F>(kVoltages), std::span<const F>(kRest)})
        for (F field : fields)
            keepRange(field);
    message(this, QStringLiteral("导入数据成功"));
}

void FrmControlParameter::chargeModeChanged()
{
    const bool soc = Combo3->currentText() == kSoc;
    SetFullSoc->setEnabled(soc);
    SetDischargeLimitSoc->setEnabled(soc);
}

void FrmControlParameter::blinkTick()
{
    if (Combo4->currentText() == kAuto && Combo2->currentText() == kLithium) {
        if (BlinkPhase == 1) {
            BlinkPhase = 0;
            setTextColour(Combo4, QColor(255, 0, 0));
        } else {
            BlinkPhase = 1;
            setTextColour(Combo4, QApplication::palette().color(QPalette::WindowText));
        }
    } else {
        BlinkPhase = 0;
        setBackground(Combo4, QPalette::Base);
        setTextColour(Combo4, QApplication::palette().color(QPalette::ButtonText));
    }
}

void FrmControlParameter::paintLockedBoxes()
{
    for (Box member : kLockableBoxes) {
        QLineEdit *lockable = this->*member;
        setBackground(lockable, lockable->isEnabled() ? QPalette::Base : QPalette::Button);
    }
    for (QWidget *lockable : {static_cast<QWidget *>(Combo3), static_cast<QWidget *>(TextLimit)})
        setBackground(lockable, lockable->isEnabled() ? QPalette::Base : QPalette::Button);
}

void FrmControlParameter::closeEvent(QCloseEvent *event)
{
    // Closing only hides the dialog, which ends its modal display; nothing is reset.
    event->ignore();
    hide();
}

}  // namespace lumaro::device
