/*
 * The daily-monitoring page. Choosing a station clears the boxes, shows the station's device ID
 * and arms a single live-data read about 900 ms later. The read sends one request on the page's
 * own serial channel and gives the port back if no reply arrives within 500 ms. A reply whose
 * first byte matches the asked address fills the ten day-statistic boxes. Start and Stop lock or
 * unlock the station picker and are mirrored to the live page. The live page also gets the chosen
 * station name and the pending automatic-start flag, which this page checks every 5 seconds.
 */
#include "app/monitoring/FrmMonitoring1.h"

#include "app/core/StationPicker.h"
#include "app/core/StationTable.h"
#include "app/core/Windows.h"
#include "app/monitoring/CurveCharts.h"
#include "app/monitoring/DailyStatsTexts.h"
#include "app/monitoring/FrmRealTimeMonitoring.h"
#include "app/monitoring/SerialChannel.h"
#include "platform/base/MessageBox.h"
#include "platform/base/WinTimer.h"
#include "platform/chart/ChartControl.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace lumaro::monitoring {
namespace {

using P = FrmMonitoring1;
using Box = QLineEdit *P::*;

// Pairs a label with the member box it fills, so the statistics frame can be built from a table.
struct StatisticBox {
    const char16_t *label;
    Box box;
};

// The statistics in register order, which is the order they are filled in.
constexpr Box kStatisticBoxes[] = {&P::Text23, &P::Text22, &P::Text21, &P::Text20, &P::Text24,
                                   &P::Text25, &P::Text26, &P::Text27, &P::Text8,  &P::Text12};

// The frame's three label-and-box columns.
const std::vector<StatisticBox> kStatisticColumns[] = {
    {{u"蓄电池最低电压\t(V)", &P::Text23},
     {u"蓄电池最高电压\t(V)", &P::Text22},
     {u"充电安时数（Ah）", &P::Text26},
     {u"放电安时数（Ah）", &P::Text27}},
    {{u"最大充电电流(A)", &P::Text21},
     {u"最大放电电流(A)", &P::Text20},
     {u"发电量（kWh）", &P::Text8},
     {u"用电量（kWh）", &P::Text12}},
    {{u"最大充电功率(W)", &P::Text24}, {u"最大放电功率(W)", &P::Text25}},
};

// Describes one tab of the curve area: its tab title, its caption text, and the members that
// receive the caption box and the chart.
struct CurveTab {
    const char16_t *tab;
    const char16_t *caption;
    Box captionBox;
    platform::ChartControl *P::*chart;
};

// The order here sets the tab order: voltage first, then current, then power.
const CurveTab kCurveTabs[] = {
    {u"电压(V)", u"电压实时曲线(V)", &P::Text2, &P::MSChart1},
    {u"电流(A)", u"电流实时曲线(A)", &P::Text4, &P::MSChart2},
    {u"功率(W)", u"功率实时曲线(W)", &P::Text5, &P::MSChart3},
};

// The delay from a station choice to its single live-data read.
constexpr int kLiveReadDelayMs = 900;
constexpr int kClockMs = 1000;
// The period of the check for an automatic start that is pending on the live page.
constexpr int kAutoStartMs = 5000;
// As long as the live page waits for its answers before giving up the port.
constexpr int kReplyDeadlineMs = 500;

// These boxes are disabled rather than read-only, so they cannot take focus. The statistics boxes,
// by contrast, are only read-only.
QLineEdit *shownOnlyBox(QWidget *parent)
{
    auto *box = new QLineEdit(parent);
    box->setEnabled(false);
    return box;
}

}  // namespace

// The widgets are built first, because the connections at the end need Combo1, Command2 and
// Command9.
FrmMonitoring1::FrmMonitoring1(QWidget *parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("日常监控"));
    buildWindow();

    MSComm1 = new SerialChannel(this);
    MSComm1->setDecoder([this](const core::Bytes &reply) { onReply(reply); });
    // The deadline is started after each send and stopped by any reply. When it times out, the
    // channel gives the port back.
    m_replyDeadline.setSingleShot(true);
    m_replyDeadline.setInterval(kReplyDeadlineMs);
    connect(&m_replyDeadline, &QTimer::timeout, MSComm1, &SerialChannel::giveBackPort);

    Timer1 = new platform::WinTimer(this, kLiveReadDelayMs);
    Timer2 = new platform::WinTimer(this, kClockMs);
    Timer3 = new platform::WinTimer(this, kAutoStartMs);
    connect(Timer1, &platform::WinTimer::tick, this, &FrmMonitoring1::readLiveDataOnce);
    connect(Timer2, &platform::WinTimer::tick, this, &FrmMonitoring1::clockTick);
    connect(Timer3, &platform::WinTimer::tick, this, &FrmMonitoring1::autoStartTick);
    Timer2->pauseWhileHidden(this);
    Timer2->setEnabled(true);
    // Timer3 runs from the start, so autoStartTick checks every 5 s even before any choice is
    // made. It starts monitoring only when the live page's flag is 1.
    Timer3->setEnabled(true);

    core::OnStationChoice(Combo1, this, [this] { stationChoice(); });
    connect(Command2, &QPushButton::clicked, this, &FrmMonitoring1::start);
    connect(Command9, &QPushButton::clicked, this, &FrmMonitoring1::Command9Click);
}

void FrmMonitoring1::buildWindow()
{
    Combo1 = new QComboBox(this);
    Combo1->setEditable(true);
    Combo1->setInsertPolicy(QComboBox::NoInsert);
    Combo1->setMinimumContentsLength(12);
    // Emptying the list empties the text too, also a text that was typed.
    const auto clearTextOfEmptyList = [this] {
        if (Combo1->count() == 0)
            Combo1->setEditText(QString());
    };
    // Both signals are needed, because removing rows and resetting the model are separate ways of
    // emptying the list.
    connect(Combo1->model(), &QAbstractItemModel::rowsRemoved, this, clearTextOfEmptyList);
    connect(Combo1->model(), &QAbstractItemModel::modelReset, this, clearTextOfEmptyList);
    Command2 = new QPushButton(QStringLiteral("开始监控"), this);
    Command2->setToolTip(QStringLiteral("开始监控：自动更新页面数据"));
    Command9 = new QPushButton(QStringLiteral("停止监控"), this);
    Command9->setToolTip(QStringLiteral("停止监控"));
    Text3 = shownOnlyBox(this);
    Text3->setText(QStringLiteral("NOW"));
    // The width fits the timestamp that clockTick writes, plus a margin, so the box does not have
    // to grow once the clock starts.
    Text3->setMinimumWidth(Text3->fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00 00:00:00")) + 16);

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("选择站点"), this));
    top->addWidget(Combo1, 1);
    top->addWidget(Command2);
    top->addWidget(Command9);
    top->addStretch(1);
    top->addWidget(Text3);

    auto *identification = new QGridLayout;
    const std::pair<const char16_t *, Box> boxes[] = {
        {u"设备ID", &P::TextDeviceId}, {u"设备型号", &P::TextModel},
        {u"设备版本", &P::TextVersion}, {u"设备SN码", &P::TextSerial}};
    int column = 0;
    // Labels and boxes alternate along one row: each label is in an even column and its box in the
    // odd column after it.
    for (const auto &[label, member] : boxes) {
        this->*member = shownOnlyBox(this);
        identification->addWidget(new QLabel(QString::fromUtf16(label), this), 0, column++);
        identification->addWidget(this->*member, 0, column++);
    }

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(identification);
    layout->addWidget(buildStatistics());
    layout->addWidget(buildCurves(), 1);
}

QWidget *FrmMonitoring1::buildStatistics()
{
    auto *frame = new QGroupBox(QStringLiteral("日常数据"), this);
    auto *grid = new QGridLayout(frame);
    int column = 0;
    // Each table column takes two grid columns, a label and then a box. Only the box columns
    // stretch.
    for (const auto &entries : kStatisticColumns) {
        int row = 0;
        for (const StatisticBox &entry : entries) {
            auto *box = new QLineEdit(frame);
            box->setReadOnly(true);
            this->*entry.box = box;
            grid->addWidget(new QLabel(QString::fromUtf16(entry.label), frame), row, column);
            grid->addWidget(box, row++, column + 1);
        }
        grid->setColumnStretch(column + 1, 1);
        column += 2;
    }
    return frame;
}

QWidget *FrmMonitoring1::buildCurves()
{
    SSTab1 = new QTabWidget(this);
    for (const CurveTab &tab : kCurveTabs) {
        auto *page = new QWidget(SSTab1);
        auto *caption = new QLineEdit(QString::fromUtf16(tab.caption), page);
        caption->setReadOnly(true);
        caption->setAlignment(Qt::AlignCenter);
        caption->setFrame(false);
        this->*tab.captionBox = caption;
        auto *chart = new platform::ChartControl(page);
        // Each chart is set up once with LiveCurves::kPoints empty points.
        SetUpCurveChart(*chart, LiveCurves::kPoints);
        this->*tab.chart = chart;
        auto *layout = new QVBoxLayout(page);
        layout->addWidget(caption);
        layout->addWidget(chart, 1);
        SSTab1->addTab(page, QString::fromUtf16(tab.tab));
    }
    SSTab1->setMinimumHeight(260);
    return SSTab1;
}

FrmRealTimeMonitoring *FrmMonitoring1::livePage() const
{
    return core::Windows::get<FrmRealTimeMonitoring>();
}

bool FrmMonitoring1::isMonitoring() const
{
    // A disabled Start button is the monitoring state. start() and Command9Click always set the
    // two buttons to opposite states.
    return !Command2->isEnabled();
}

void FrmMonitoring1::ClearAll()
{
    // Text2, Text4 and Text5 are the curve captions, so this also removes the caption texts set in
    // buildCurves.
    for (QLineEdit *box : {TextDeviceId, TextModel, TextVersion, TextSerial, Text3, Text2, Text4, Text5})
        box->clear();
    for (Box member : kStatisticBoxes)
        (this->*member)->clear();
    // A late answer to a read sent before the boxes were emptied is not for them.
    m_askedAddress.reset();
}

void FrmMonitoring1::stationChoice()
{
    const QString station = Combo1->currentText();
    // Only a text that differs is a choice on the other page, so the mirroring ends.
    if (FrmRealTimeMonitoring *live = livePage(); live && live->Combo1->currentText() != station)
        live->Combo1->setEditText(station);
    ClearAll();
    // State 1 marks a choice that is waiting for its read. readLiveDataOnce sets state 2, and only
    // in state 2 does onReply accept a reply.
    CommState = 1;
    TextDeviceId->setText(core::GetDeviceIdByStation(station));
    // Timer1 is switched off again in readLiveDataOnce, so each choice leads to exactly one read.
    Timer1->setEnabled(true);
    Timer3->setEnabled(true);
    // This arms the automatic start that autoStartTick picks up on its next tick.
    if (FrmRealTimeMonitoring *live = livePage())
        live->AutoStartFlag = 1;
}

void FrmMonitoring1::readLiveDataOnce()
{
    CommState = 2;
    Timer1->setEnabled(false);
    // The address is cleared before the frame is built. When a station has no frame, no address
    // remains, and onReply then drops every reply.
    m_askedAddress.reset();
    const QString station = Combo1->currentText();
    // A station without an addressable device ID gets no request, and the poller keeps its port.
    const auto frame = core::RequestFrame(core::GetDeviceIdByStation(station), core::request::kReadLiveData);
    if (!frame)
        return;
    // The frame's first byte is the device address. onReply compares it with the first byte of the
    // reply.
    m_askedAddress = frame->front();
    MSComm1->OpenPortAndSend(core::GetPortByStation(station), *frame);
    // The deadline starts only after a real send. A station without a frame never starts it.
    m_replyDeadline.start();
}

void FrmMonitoring1::onReply(const core::Bytes &reply)
{
    // Any reply stops the deadline, even one that is then ignored.
    m_replyDeadline.stop();
    // For example, with address 3 asked, a reply starting with 5 is dropped, and so is any reply
    // that arrives after ClearAll has reset the address.
    if (CommState == 2 && m_askedAddress && !reply.empty() && reply.front() == *m_askedAddress)
        readDatasA2(reply);
}

void FrmMonitoring1::readDatasA2(const core::Bytes &reply)
{
    // Only a whole live block: a shorter one would fill some boxes and not others.
    const auto data = DecodeLiveDataBlock(reply);
    if (!data)
        return;
    // DailyStatsTexts returns its texts in register order, the same order as kStatisticBoxes, so
    // text i goes into box i.
    const auto texts = DailyStatsTexts(data->today);
    for (std::size_t i = 0; i < texts.size(); ++i)
        (this->*kStatisticBoxes[i])->setText(texts[i]);
}

void FrmMonitoring1::start()
{
    // The flag is cleared before the empty-name check, so even a refused start drops a pending
    // automatic start.
    FrmRealTimeMonitoring *live = livePage();
    if (live)
        live->AutoStartFlag = 0;
    const QString station = Combo1->currentText();
    // With no station name, only the message is shown; the buttons and the picker stay as they
    // are.
    if (station.isEmpty()) {
        platform::showMessage(QStringLiteral("选择一个可用的站点名"), platform::MessageButtons::Ok,
                              platform::MessageIcon::None, this);
        return;
    }
    Command2->setEnabled(false);
    Command9->setEnabled(true);
    Combo1->setEnabled(false);
    if (live) {
        // As in stationChoice, the name is written only when it differs, so the two pickers do not
        // echo each other.
        if (live->Combo1->currentText() != station)
            live->Combo1->setEditText(station);
        // The live page then runs its own Start handler for the same station.
        live->Command2Click();
    }
}

void FrmMonitoring1::Command9Click()
{
    // The live page's Stop also drops the automatic start that a station choice armed:
    // monitoring stays off until the next choice or Start, and a station reload (which
    // stops through here after emptying the picker) brings no start and no box.
    Command2->setEnabled(true);
    Command9->setEnabled(false);
    Combo1->setEnabled(true);
    if (FrmRealTimeMonitoring *live = livePage())
        live->Command9Click();
}

void FrmMonitoring1::autoStartTick()
{
    // Start clears the pending start, so the live page's tick that follows finds nothing.
    const FrmRealTimeMonitoring *live = livePage();
    // A choice sets the flag to 1, and start() resets it to 0. As a result, each choice leads to
    // at most one automatic start.
    if (live && live->AutoStartFlag == 1)
        start();
}

void FrmMonitoring1::clockTick()
{
    // The format matches the sample text used to size the box in buildWindow.
    Text3->setText(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

void FrmMonitoring1::closeEvent(QCloseEvent *event)
{
    // Ignoring the event keeps the widget, its timers and its channel alive; the page is only
    // hidden.
    event->ignore();
    hide();
}

}  // namespace lumaro::monitoring
