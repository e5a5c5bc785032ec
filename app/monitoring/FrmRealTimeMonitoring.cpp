/*
 * Builds the live page of one station and drives its own requests. A station choice clears the
 * page, sends an identification request, sends one live-data request 300 ms later and arms a
 * 5-second automatic start. Replies come through the serial channel's decoder into onReply, which
 * drops any reply whose first byte is not the address last asked and routes the rest by CommState.
 * Live blocks fill the boxes through the field table, move the daily page's curves while that page
 * monitors, and are then handed to the daily page. Start and Stop set both pages' buttons and
 * pickers together, and identification text is copied to the daily page on every change.
 */
#include "app/monitoring/FrmRealTimeMonitoring.h"

#include "app/core/StationPicker.h"
#include "app/core/MainWindowLink.h"
#include "app/core/NumberText.h"
#include "app/core/StationTable.h"
#include "app/core/Windows.h"
#include "app/monitoring/AxisMaximum.h"
#include "app/monitoring/CurveCharts.h"
#include "app/monitoring/DataBlocks.h"
#include "app/monitoring/FrmMonitoring1.h"
#include "app/monitoring/LoadSwitch.h"
#include "app/monitoring/SerialChannel.h"
#include "platform/base/MessageBox.h"
#include "platform/base/WinTimer.h"
#include "platform/chart/ChartControl.h"
#include "platform/serial/ReceiveGate.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace lumaro::monitoring {
namespace {

using Box = QLineEdit *FrmRealTimeMonitoring::*;

// One caption and the member its box is stored in; buildWindow creates the box and writes it
// through the member pointer, so the tables can name boxes before any exist.
struct LabelledBox {
    const char16_t *label;
    Box box;
};

// One group box; its boxes go down the frame's grid in table order, one row each.
struct ValueFrame {
    const char16_t *title;
    std::vector<LabelledBox> boxes;
};

using P = FrmRealTimeMonitoring;

// Four frames placed left to right in one grid row. Every value box that kFieldBoxes and
// kCurveSources name is created from this table, so those tables are usable only after buildWindow
// has run.
const ValueFrame kValueFrames[] = {
    {u"太阳能电池板信息", {{u"电压(V)", &P::Text3}, {u"电流(A)", &P::Text2}, {u"功率(W)", &P::Text4}, {u"工作状态", &P::Text6}}},
    {u"蓄电池信息",
     {{u"电压(V)", &P::Text9},
      {u"电流(A)", &P::Text13},
      {u"充电状态", &P::Text5},
      {u"温度(℃)", &P::Text7},
      {u"电量(%)", &P::Text11},
      {u"蓄电池状态", &P::Text10}}},
    {u"直流负载信息", {{u"电压(V)", &P::Text16}, {u"电流(A)", &P::Text17}, {u"功率(W)", &P::Text15}, {u"负载状态", &P::Text14}}},
    {u"控制器信息", {{u"设备温度(℃)", &P::Text18}, {u"设备状态", &P::Text19}}},
};

// Maps each decoded live field to its box. ClearAll empties every box listed, and readDatasA2
// writes through box() without a null check, so every field that LivePageTexts yields needs an
// entry here.
constexpr std::pair<LiveField, Box> kFieldBoxes[] = {
    {LiveField::PanelCurrent, &P::Text2},       {LiveField::PanelVoltage, &P::Text3},
    {LiveField::PanelPower, &P::Text4},         {LiveField::ChargingState, &P::Text5},
    {LiveField::BatteryVoltage, &P::Text9},     {LiveField::ControllerTemperature, &P::Text18},
    {LiveField::BatteryCurrent, &P::Text13},    {LiveField::StateOfCharge, &P::Text11},
    {LiveField::LoadVoltage, &P::Text16},       {LiveField::LoadCurrent, &P::Text17},
    {LiveField::LoadPower, &P::Text15},         {LiveField::LoadState, &P::Text14},
    {LiveField::BatteryTemperature, &P::Text7}, {LiveField::BatteryState, &P::Text10},
    {LiveField::PanelState, &P::Text6},         {LiveField::ControllerState, &P::Text19},
};

// The values of each curve, read back from the boxes as shown: array, battery, load.
struct CurveSource {
    // Used as an index into three-entry tables ordered voltage, current, power, in moveCurves and
    // in moveCurve.
    LiveCurves::Chart chart;
    Box array;
    // The battery value, or the voltage half of the battery's power when batteryFactor is set.
    Box battery;
    // Null for voltage and current, where the battery box is taken as it stands.
    Box batteryFactor;  // the battery's power is voltage times current
    Box load;
};

// For the power curve the battery value is computed: 12.5 in Text9 and 2 in Text13 give 25.
constexpr CurveSource kCurveSources[] = {
    {LiveCurves::Voltage, &P::Text3, &P::Text9, nullptr, &P::Text16},
    {LiveCurves::Current, &P::Text2, &P::Text13, nullptr, &P::Text17},
    {LiveCurves::Power, &P::Text4, &P::Text9, &P::Text13, &P::Text15},
};

// Shared by the switch panel and the ON button; the OFF button has its own tip.
const QString kSwitchTip = QStringLiteral("负载模式设置为手动模式才能通过此按钮控制负载开/关");

// Delay from a station choice to the page's one live read, leaving the identification request time
// to go out first.
constexpr int kLiveReadDelayMs = 300;
// Delay from a station choice to the automatic start.
constexpr int kAutoStartMs = 5000;
// A press inside this window sends nothing; when it ends the port is given back.
constexpr int kSwitchLockoutMs = 500;
// As long as the load switch waits for its answer before giving up the port.
constexpr int kReplyDeadlineMs = 500;
// Within this time after a request a controller that answers has begun its answer.
constexpr int kAnswerBeginsMs = 100;

// Disabled rather than read-only, unlike the value boxes, which buildWindow makes read-only; the
// parent owns the box.
QLineEdit *shownOnlyBox(QWidget *parent)
{
    auto *box = new QLineEdit(parent);
    box->setEnabled(false);
    return box;
}

}  // namespace

// Widgets are built first: the connections, the identification copies and InitCurves below all
// need the boxes, buttons and picker to exist.
FrmRealTimeMonitoring::FrmRealTimeMonitoring(QWidget *parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("实时监控"));
    // The main window's icon is borrowed only when that window and its widget are there.
    if (core::MainWindowLink *main = core::MainWindow(); main && main->widget())
        setWindowIcon(main->widget()->windowIcon());
    buildWindow();

    MSComm1 = new SerialChannel(this, SerialChannel::EmptyEntry::ReturnsAtOnce);
    // Every decoded reply of this channel lands in onReply.
    MSComm1->setDecoder([this](const core::Bytes &reply) { onReply(reply); });
    m_replyDeadline.setSingleShot(true);
    m_replyDeadline.setInterval(kReplyDeadlineMs);
    // Qt calls slots in connection order, so on the deadline the port is given back before a
    // waiting live read is sent.
    connect(&m_replyDeadline, &QTimer::timeout, MSComm1, &SerialChannel::giveBackPort);
    connect(&m_replyDeadline, &QTimer::timeout, this, &FrmRealTimeMonitoring::readLiveDataAfterIdentification);

    Timer1 = new platform::WinTimer(this, kLiveReadDelayMs);
    Timer5 = new platform::WinTimer(this, kSwitchLockoutMs);
    Timer6 = new platform::WinTimer(this, kAutoStartMs);
    connect(Timer1, &platform::WinTimer::tick, this, &FrmRealTimeMonitoring::readLiveDataOnce);
    connect(Timer5, &platform::WinTimer::tick, this, &FrmRealTimeMonitoring::lockoutTick);
    connect(Timer6, &platform::WinTimer::tick, this, &FrmRealTimeMonitoring::autoStartTick);
    // pressLoadSwitch sends only while Timer5 is off, so the switch is locked for the first 500
    // ms; lockoutTick then turns it off and gives the port back.
    Timer5->setEnabled(true);

    core::OnStationChoice(Combo1, this, [this] { stationChoice(); });
    connect(Command2, &QPushButton::clicked, this, &FrmRealTimeMonitoring::Command2Click);
    connect(Command9, &QPushButton::clicked, this, &FrmRealTimeMonitoring::Command9Click);
    connectIdentificationCopies();
    InitCurves();
}

void FrmRealTimeMonitoring::buildWindow()
{
    Combo1 = new QComboBox(this);
    // With NoInsert a typed station name is never added to the list.
    Combo1->setEditable(true);
    Combo1->setInsertPolicy(QComboBox::NoInsert);
    // Filling the list must not pick a station: with a placeholder the box keeps its
    // text when the first item arrives.
    Combo1->setPlaceholderText(QStringLiteral("选择站点"));
    // Emptying the list empties the text too, also a text that was typed.
    const auto clearTextOfEmptyList = [this] {
        if (Combo1->count() == 0)
            Combo1->setEditText(QString());
    };
    // Both removal of rows and a reset of the model can leave the list empty.
    connect(Combo1->model(), &QAbstractItemModel::rowsRemoved, this, clearTextOfEmptyList);
    connect(Combo1->model(), &QAbstractItemModel::modelReset, this, clearTextOfEmptyList);
    // The filter records whether the last key in the picker was Down, which decides the version
    // peek.
    Combo1->installEventFilter(this);
    Command2 = new QPushButton(QStringLiteral("开始监控"), this);
    Command2->setToolTip(
        QStringLiteral("点击后，监控软件界面数据自动更新；数据更新周期设置见：数据保存--监控--读取间隔（秒)"));
    Command9 = new QPushButton(QStringLiteral("停止监控"), this);
    Command9->setToolTip(QStringLiteral("停止监控"));
    // Stop stays disabled until Start is pressed.
    Command9->setEnabled(false);

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("选择站点"), this));
    top->addWidget(Combo1, 1);
    top->addWidget(Command2);
    top->addWidget(Command9);

    auto *frames = new QGridLayout;
    int column = 0;
    for (const ValueFrame &spec : kValueFrames) {
        auto *frame = new QGroupBox(QString::fromUtf16(spec.title), this);
        auto *grid = new QGridLayout(frame);
        int row = 0;
        for (const LabelledBox &entry : spec.boxes) {
            auto *box = new QLineEdit(frame);
            box->setReadOnly(true);
            // Stores the new box in the member the table names.
            this->*entry.box = box;
            grid->addWidget(new QLabel(QString::fromUtf16(entry.label), frame), row, 0);
            grid->addWidget(box, row++, 1);
        }
        // The frames hold 4, 6, 4 and 2 boxes; the stretch below the last row keeps shorter
        // frames' boxes at the top.
        grid->setRowStretch(row, 1);
        frames->addWidget(frame, 0, column++);
    }

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(buildIdentification());
    layout->addLayout(frames);
    layout->addWidget(buildLoadSwitch());
    layout->addStretch(1);
}

QWidget *FrmRealTimeMonitoring::buildIdentification()
{
    auto *frame = new QWidget(this);
    auto *grid = new QGridLayout(frame);
    TextDeviceId = shownOnlyBox(frame);
    TextModel = shownOnlyBox(frame);
    TextVersion = shownOnlyBox(frame);
    // SoftSw shares TextVersion's grid cell and stays hidden until showVersionPeek swaps the two.
    SoftSw = shownOnlyBox(frame);
    SoftSw->hide();
    TextSerial = shownOnlyBox(frame);
    Label34 = new QLabel(QStringLiteral("设备版本"), frame);
    // Pressing and releasing this label shows and ends the version peek.
    Label34->installEventFilter(this);
    grid->addWidget(new QLabel(QStringLiteral("设备ID"), frame), 0, 0);
    grid->addWidget(TextDeviceId, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("设备型号"), frame), 0, 2);
    grid->addWidget(TextModel, 0, 3);
    grid->addWidget(Label34, 1, 0);
    grid->addWidget(TextVersion, 1, 1);
    grid->addWidget(SoftSw, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("设备SN码"), frame), 1, 2);
    grid->addWidget(TextSerial, 1, 3);
    return frame;
}

QWidget *FrmRealTimeMonitoring::buildLoadSwitch()
{
    auto *frame = new QGroupBox(QStringLiteral("负载控制"), this);
    Picture9 = new QWidget(frame);
    Picture9->setToolTip(kSwitchTip);
    // Locked until readDatasA3 reports manual load mode for the station shown.
    Picture9->setEnabled(false);
    Option1 = new QToolButton(Picture9);
    Option1->setText(QStringLiteral("ON"));
    Option1->setToolTip(kSwitchTip);
    Option2 = new QToolButton(Picture9);
    Option2->setText(QStringLiteral("OFF"));
    Option2->setToolTip(QStringLiteral("手动模式下：关闭负载"));
    for (QToolButton *option : {Option1, Option2}) {
        option->setCheckable(true);
        // Both buttons share the parent Picture9, so checking one unchecks the other.
        option->setAutoExclusive(true);
        // Switching happens in eventFilter, on mouse release only.
        option->installEventFilter(this);
    }
    Label1 = new QLabel(QStringLiteral("手动模式下"), Picture9);
    auto *row = new QHBoxLayout(Picture9);
    row->addWidget(Label1);
    row->addWidget(Option1);
    row->addWidget(Option2);
    row->addStretch(1);
    auto *outer = new QVBoxLayout(frame);
    outer->addWidget(Picture9);
    return frame;
}

void FrmRealTimeMonitoring::connectIdentificationCopies()
{
    // The daily page shows the same identification and follows every change, the
    // clearing included.
    static constexpr std::pair<Box, QLineEdit *FrmMonitoring1::*> copies[] = {
        {&P::TextModel, &FrmMonitoring1::TextModel},
        {&P::TextVersion, &FrmMonitoring1::TextVersion},
        {&P::TextSerial, &FrmMonitoring1::TextSerial},
    };
    // textChanged fires for setText and clear too, and the daily page is looked up at each change,
    // so a page created later still gets later values; the device ID is not copied.
    for (const auto &copy : copies)
        connect(this->*copy.first, &QLineEdit::textChanged, this, [this, theirs = copy.second](const QString &text) {
            if (FrmMonitoring1 *daily = dailyPage())
                (daily->*theirs)->setText(text);
        });
}

FrmMonitoring1 *FrmRealTimeMonitoring::dailyPage() const
{
    // Can be null; every caller here checks before use.
    return core::Windows::get<FrmMonitoring1>();
}

bool FrmRealTimeMonitoring::isMonitoring() const
{
    // Command2Click disables Start and Command9Click enables it again, so this state is the
    // monitoring flag of the page.
    return !Command2->isEnabled();
}

void FrmRealTimeMonitoring::ClearAll()
{
    for (QLineEdit *box : {TextDeviceId, TextModel, TextVersion, SoftSw, TextSerial})
        box->clear();
    for (const auto &[field, member] : kFieldBoxes)
        (this->*member)->clear();
    // The numbers are reset first, then InitCurves redraws the daily page's charts empty.
    m_curves.Reset();
    InitCurves();
    // Until the load mode of the station now shown is read, its load must not be switched.
    Picture9->setEnabled(false);
    // A late answer to a request sent before the boxes were emptied is not for them.
    m_askedAddress.reset();
}

void FrmRealTimeMonitoring::stationChoice()
{
    // The daily page follows the choice; its text is set only when it differs.
    const QString station = Combo1->currentText();
    if (FrmMonitoring1 *daily = dailyPage(); daily && daily->Combo1->currentText() != station)
        daily->Combo1->setEditText(station);
    // ClearAll runs before the request so the address it resets is then set for the new
    // identification request.
    ClearAll();
    // Set before the send, so the reply is decoded as identification.
    CommState = 1;
    m_liveReadWaits = false;
    TextDeviceId->setText(core::GetDeviceIdByStation(station));
    sendToStation(station, core::request::kReadProductInfo);
    // Timer1 fires readLiveDataOnce after 300 ms; Timer6 fires autoStartTick after 5 s.
    Timer1->setEnabled(true);
    Timer6->setEnabled(true);
    AutoStartFlag = 1;
}

void FrmRealTimeMonitoring::sendToStation(const QString &station, const char *request)
{
    // A station without an addressable device ID gets nothing, not a broadcast.
    m_askedAddress.reset();
    // An empty result means the station's device ID gives no frame, and nothing is sent.
    const auto frame = core::RequestFrame(core::GetDeviceIdByStation(station), request);
    if (!frame)
        return;
    // The frame's first byte is the controller's address; onReply compares each reply's first byte
    // with it.
    m_askedAddress = frame->front();
    MSComm1->OpenPortAndSend(core::GetPortByStation(station), *frame);
    // The deadline counts from the request's going out, which waits while a reply to
    // another window is being received.
    m_replyDeadline.stop();
    // Both clocks start together when the gate is idle, so m_sinceRequest counts from the
    // request's actual departure.
    platform::ReceiveGate::instance().whenIdle(this, [this] {
        m_replyDeadline.start();
        m_sinceRequest.start();
    });
}

void FrmRealTimeMonitoring::readLiveDataOnce()
{
    // Timer1 serves a single read per station choice.
    Timer1->setEnabled(false);
    // The identification read's answer is still due: its request has only just gone out
    // (it waited for a reply to another window, or the program was held up, so that
    // this tick came right after it), or its answer is coming in. A request now would
    // reopen the port, cut the identification request off the line and drop its
    // answer; the live read follows that answer instead, or the time in which an
    // answer would have begun, or the deadline.
    if (CommState == 1 && m_replyDeadline.isActive()) {
        // An active deadline means m_sinceRequest was started with it. At 30 ms elapsed the read
        // retries in 70 ms; at 150 ms it waits only if a reply is arriving, otherwise it sends
        // now.
        const qint64 untilAnswerBegins = kAnswerBeginsMs - m_sinceRequest.elapsed();
        if (untilAnswerBegins > 0 || MSComm1->isReplyArriving()) {
            m_liveReadWaits = true;
            if (untilAnswerBegins > 0)
                QTimer::singleShot(untilAnswerBegins, this, &FrmRealTimeMonitoring::readLiveDataAfterIdentification);
            return;
        }
    }
    // Set before the send, so the reply is decoded as a live block.
    m_liveReadWaits = false;
    CommState = 2;
    sendToStation(Combo1->currentText(), core::request::kReadLiveData);
}

// Reached from the identification reply, the deadline and the retry timer; only the first after a
// wait sends, since readLiveDataOnce clears the flag when it sends.
void FrmRealTimeMonitoring::readLiveDataAfterIdentification()
{
    if (m_liveReadWaits)
        readLiveDataOnce();
}

void FrmRealTimeMonitoring::onReply(const core::Bytes &reply)
{
    // An empty reply, a reply from another address or one with no request outstanding is dropped.
    if (!m_askedAddress || reply.empty() || reply.front() != *m_askedAddress)
        return;
    switch (CommState) {
    case 1:
        // The answer came, so the deadline must not also give the port back and resend.
        m_replyDeadline.stop();
        DecodeProductInfo(reply);
        // Sent once this reply's handler has closed the port.
        readLiveDataAfterIdentification();
        break;
    case 2:
        // Load-mode replies do not pass here; readDatasA3 is called from outside.
        readDatasA2(reply);
        break;
    default:
        // A load switch's answer is not examined: the next live block shows the load.
        break;
    }
}

void FrmRealTimeMonitoring::DecodeProductInfo(const core::Bytes &reply)
{
    const auto info = DecodeProductInfoBlock(reply);
    if (!info)
        return;
    TextModel->setText(info->model);
    TextVersion->setText(info->softwareVersion);
    // SoftSw gets the hardware version, shown only during the peek; each setText here is copied to
    // the daily page.
    SoftSw->setText(info->hardwareVersion);
    TextSerial->setText(info->serialNumber);
}

QLineEdit *FrmRealTimeMonitoring::box(LiveField field) const
{
    // Linear search; the table has sixteen entries.
    for (const auto &[f, member] : kFieldBoxes)
        if (f == field)
            return this->*member;
    return nullptr;
}

void FrmRealTimeMonitoring::readDatasA2(const core::Bytes &reply)
{
    const core::Bytes block = reply;
    const auto data = DecodeLiveDataBlock(block);
    if (!data)
        return;
    for (const LiveFieldText &entry : LivePageTexts(*data))
        box(entry.field)->setText(entry.text);
    // The switch shows what the controller reports, whatever was pressed last.
    (data->loadOn ? Option1 : Option2)->setChecked(true);
    FrmMonitoring1 *daily = dailyPage();
    // Curves move only while the daily page monitors.
    if (daily && daily->isMonitoring())
        moveCurves();
    if (daily)
        daily->readDatasA2(block);
}

void FrmRealTimeMonitoring::moveCurves()
{
    using Update = void (FrmRealTimeMonitoring::*)(double, double, double);
    static constexpr Update updates[] = {&P::UpdateVoltageCurve, &P::UpdateCurrentCurve, &P::UpdatePowerCurve};
    for (const CurveSource &source : kCurveSources) {
        // Values are read back from the boxes as shown; text that is not a number gives nullopt.
        const auto array = core::StrictNumber((this->*source.array)->text());
        auto battery = core::StrictNumber((this->*source.battery)->text());
        const auto load = core::StrictNumber((this->*source.load)->text());
        if (battery && source.batteryFactor) {
            const auto factor = core::StrictNumber((this->*source.batteryFactor)->text());
            // A battery factor that is not a number voids the battery value, and so the power
            // curve for this block.
            battery = factor ? std::optional(*battery * *factor) : std::nullopt;
        }
        // A box that holds no number skips its curve; the others still move.
        if (array && battery && load)
            (this->*updates[source.chart])(*array, *battery, *load);
    }
}

void FrmRealTimeMonitoring::readDatasA3(const core::Bytes &reply)
{
    // A reply that gives no mode leaves the switch as it was.
    if (const auto manual = IsManualLoadMode(reply))
        Picture9->setEnabled(*manual);
}

void FrmRealTimeMonitoring::Command2Click()
{
    // Cleared before the check, so a pending automatic start is dropped even when there is no
    // station to start.
    AutoStartFlag = 0;
    const QString station = Combo1->currentText();
    if (station.isEmpty()) {
        platform::showMessage(QStringLiteral("选择一个可用的站点名"), platform::MessageButtons::Ok,
                              platform::MessageIcon::None, this);
        return;
    }
    // Start, Stop and the picker are locked together; the picker cannot change while monitoring.
    Command2->setEnabled(false);
    Command9->setEnabled(true);
    Combo1->setEnabled(false);
    if (FrmMonitoring1 *daily = dailyPage()) {
        daily->Command2->setEnabled(false);
        daily->Command9->setEnabled(true);
        daily->Combo1->setEnabled(false);
        if (daily->Combo1->currentText() != station)
            daily->Combo1->setEditText(station);
        // Whichever page already knows the identification gives it to the other.
        const std::pair<QLineEdit *, QLineEdit *> pairs[] = {
            {TextModel, daily->TextModel}, {TextVersion, daily->TextVersion}, {TextSerial, daily->TextSerial}};
        // An empty box on this page takes the daily page's text; otherwise this page's text
        // overwrites the daily page's.
        for (const auto &[own, theirs] : pairs) {
            if (own->text().isEmpty())
                own->setText(theirs->text());
            else
                theirs->setText(own->text());
        }
    }
    core::AppendLogLine(station + QStringLiteral(" 开始监控"));
}

// Unlocks both pages and logs the station now in the picker; no request is sent.
void FrmRealTimeMonitoring::Command9Click()
{
    AutoStartFlag = 0;
    Command2->setEnabled(true);
    Command9->setEnabled(false);
    Combo1->setEnabled(true);
    if (FrmMonitoring1 *daily = dailyPage()) {
        daily->Command2->setEnabled(true);
        daily->Command9->setEnabled(false);
        daily->Combo1->setEnabled(true);
    }
    core::AppendLogLine(Combo1->currentText() + QStringLiteral(" 停止监控"));
}

void FrmRealTimeMonitoring::autoStartTick()
{
    // Runs Start only if no Start or Stop has cleared the shared flag since the station choice.
    if (AutoStartFlag != 1)
        return;
    AutoStartFlag = 0;
    Command2Click();
}

void FrmRealTimeMonitoring::pressLoadSwitch(bool on)
{
    const QString station = Combo1->currentText();
    // Whatever answer is still on its way belongs to no request the page reads now.
    CommState = 4;
    // A press inside the lock-out changes the button but sends nothing.
    if (!Timer5->isEnabled()) {
        if (const auto frame = core::RequestFrame(core::GetDeviceIdByStation(station), LoadSwitchRequest(on)))
            MSComm1->OpenPortAndSend(core::GetPortByStation(station), *frame);
    }
    // Holds the port for the answer until lockoutTick gives it back after 500 ms.
    Timer5->setEnabled(true);
}

void FrmRealTimeMonitoring::lockoutTick()
{
    Timer5->setEnabled(false);
    MSComm1->giveBackPort();
}

// With x = 20 the rule gives Int(22) + 1 = 23.
std::optional<std::int32_t> FrmRealTimeMonitoring::jiashi(const double &x) const
{
    return AxisMaximum(x);
}

// Called by the constructor and ClearAll; without a daily page only the numbers are reset.
void FrmRealTimeMonitoring::InitCurves()
{
    m_curves.InitCurves();
    if (FrmMonitoring1 *daily = dailyPage())
        for (platform::ChartControl *chart : {daily->MSChart1, daily->MSChart2, daily->MSChart3})
            SetUpCurveChart(*chart, m_curves.CurvePoints());
}

void FrmRealTimeMonitoring::moveCurve(LiveCurves::Chart which, const LiveCurves::Values &values)
{
    // When the curves' update reports no change, nothing is redrawn.
    if (!m_curves.Update(which, values))
        return;
    FrmMonitoring1 *daily = dailyPage();
    if (!daily)
        return;
    // The chart value indexes the daily page's charts, voltage, current, power.
    platform::ChartControl *charts[] = {daily->MSChart1, daily->MSChart2, daily->MSChart3};
    DrawCurve(*charts[which], m_curves, which);
}

void FrmRealTimeMonitoring::UpdateVoltageCurve(double array, double battery, double load)
{
    moveCurve(LiveCurves::Voltage, {array, battery, load});
}

void FrmRealTimeMonitoring::UpdateCurrentCurve(double array, double battery, double load)
{
    moveCurve(LiveCurves::Current, {array, battery, load});
}

void FrmRealTimeMonitoring::UpdatePowerCurve(double array, double battery, double load)
{
    moveCurve(LiveCurves::Power, {array, battery, load});
}

void FrmRealTimeMonitoring::showVersionPeek(bool pressed)
{
    // Down in the picker then a press on the label shows SoftSw; the release restores TextVersion
    // and clears the flag, so the next press shows nothing new.
    const bool peek = pressed && VersionPeekFlag == 1;
    if (!pressed)
        VersionPeekFlag = 0;
    SoftSw->setVisible(peek);
    TextVersion->setVisible(!peek);
}

bool FrmRealTimeMonitoring::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Combo1 && event->type() == QEvent::KeyPress) {
        // Any other key clears the flag.
        VersionPeekFlag = static_cast<QKeyEvent *>(event)->key() == Qt::Key_Down ? 1 : 0;
    } else if (watched == Label34 && event->type() == QEvent::MouseButtonPress) {
        showVersionPeek(true);
    } else if (watched == Label34 && event->type() == QEvent::MouseButtonRelease) {
        showVersionPeek(false);
    } else if ((watched == Option1 || watched == Option2) && event->type() == QEvent::MouseButtonRelease) {
        // Any mouse button released over a usable button switches; the keyboard never does.
        auto *option = static_cast<QToolButton *>(watched);
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // A release outside the button's area cancels; the position is in the watched button's own
        // coordinates.
        if (option->isEnabled() && option->rect().contains(mouse->position().toPoint())) {
            option->setChecked(true);
            pressLoadSwitch(option == Option1);
        }
    }
    // No event is consumed, so the buttons' own handling still runs.
    return QWidget::eventFilter(watched, event);
}

void FrmRealTimeMonitoring::closeEvent(QCloseEvent *event)
{
    // The window and its timers stay alive while hidden.
    event->ignore();
    hide();
}

}  // namespace lumaro::monitoring
