#include "app/monitoring/FrmGlobalMonitoring.h"

#include "app/core/GridStyle.h"
#include "app/core/MainWindowLink.h"
#include "app/core/StationTable.h"
#include "app/core/Windows.h"
#include "app/history/FrmMaintenanceRecord.h"
#include "app/monitoring/FrmRealTimeMonitoring.h"
#include "app/monitoring/OverviewRow.h"
#include "app/monitoring/PollerPort.h"
#include "app/monitoring/SerialChannel.h"
#include "platform/grid/FlexGrid.h"
#include "platform/serial/ReceiveGate.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QVBoxLayout>
#include <utility>

namespace lumaro::monitoring {
namespace {

struct OverviewColumn {
    const char16_t *header;
    const char *key;
    int widthTwips;
};

constexpr OverviewColumn kColumns[] = {
    {u"站点名称", "Station Name", 1485},   {u"设备ID", "ID", 900},
    {u"设备状态", "Device State", 1275},   {u"电池板状态", "Array State", 1515},
    {u"充电状态", "Charging State", 1545}, {u"蓄电池状态", "Battery State", 1395},
    {u"负载状态", "Load State", 1485},     {u"充电安时数Ah", "Charge Ah", 1065},
    {u"放电安时数Ah", "Discharge Ah", 1260}, {u"发电量KWh", "Charge KWh", 1350},
    {u"用电量KWh", "Discharge KWh", 1350}, {u"运行天数", "Total work days", 1560},
    {u"过放次数", "Batt.LVD times", 1530}, {u"充满次数", "Batt.chargefully times", 2610},
    {u"", "wwwwww", 900},
};

const QString kAnsweredKey = QStringLiteral("wwwwww");
constexpr int kNameColumn = 0;
// The data slots that keep the last replies: the live block in column 0 (of the
// overview and of the data logger's grid, which reads it), the product information
// beside the station's device ID.
constexpr int kLiveBlockSlotColumn = 0;
constexpr int kProductInfoSlotColumn = 2;

// The grid sits 120 twips (8 pixels) in from the window's edges.
constexpr int kGridMarginPixels = 120 / 15;

using TimerMember = platform::WinTimer *FrmGlobalMonitoring::*;

TimerSwitch switchOf(FrmGlobalMonitoring *window, TimerMember timer)
{
    return {[window, timer] { return (window->*timer)->isEnabled(); },
            [window, timer](bool on) { (window->*timer)->setEnabled(on); }};
}

// The live page, when it is monitoring the named station (its Start button is
// disabled and its picker shows exactly that name).
FrmRealTimeMonitoring *livePageMonitoring(const QString &stationName)
{
    auto *live = core::Windows::get<FrmRealTimeMonitoring>();
    if (live && live->isMonitoring() && live->Combo1->currentText() == stationName)
        return live;
    return nullptr;
}

}  // namespace

FrmGlobalMonitoring::FrmGlobalMonitoring(QWidget *parent)
    : QWidget(parent),
      m_schedule(PollTimers{switchOf(this, &FrmGlobalMonitoring::Timer4), switchOf(this, &FrmGlobalMonitoring::Timer2),
                            switchOf(this, &FrmGlobalMonitoring::Timer1), switchOf(this, &FrmGlobalMonitoring::Timer3)},
                 StationRows{[this] { return VsFList1->rows(); }, [this](int row) { return isAnswering(row); }}),
      PollInterval(m_schedule.PollInterval),
      DiscoveryRow(m_schedule.DiscoveryRow)
{
    VsFList1 = new platform::FlexGrid(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(kGridMarginPixels, kGridMarginPixels, kGridMarginPixels, kGridMarginPixels);
    layout->addWidget(VsFList1);
    buildGrid();

    MSComm1 = new SerialChannel(this);
    MSComm1->setDecoder([this](const core::Bytes &reply) { HandleReply(reply); });
    setPollerPort(&MSComm1->port());

    Timer1 = new platform::WinTimer(this, 1000);
    Timer2 = new platform::WinTimer(this, 1000);
    Timer3 = new platform::WinTimer(this, 1000);
    Timer4 = new platform::WinTimer(this, 1000);
    connect(Timer4, &platform::WinTimer::tick, this, &FrmGlobalMonitoring::discoveryTick);
    connect(Timer2, &platform::WinTimer::tick, this, [this] {
        if (m_schedule.counterTick())
            emit cycleStarted();
    });
    connect(Timer1, &platform::WinTimer::tick, this,
            [this] { request(m_schedule.liveDataTick(), PollRequestKind::LiveData); });
    connect(Timer3, &platform::WinTimer::tick, this,
            [this] { request(m_schedule.loadModeTick(), PollRequestKind::LoadWorkingMode); });
    Timer1->setEnabled(true);
    core::SetPoller(this);
}

FrmGlobalMonitoring::~FrmGlobalMonitoring()
{
    if (core::Poller() == this)
        core::SetPoller(nullptr);
    setPollerPort(nullptr);
}

void FrmGlobalMonitoring::buildGrid()
{
    VsFList1->setCols(static_cast<int>(std::size(kColumns)));
    VsFList1->setFixedRows(1);
    VsFList1->setRows(1);
    for (int c = 0; c < static_cast<int>(std::size(kColumns)); ++c) {
        VsFList1->setColKey(c, QLatin1String(kColumns[c].key));
        VsFList1->setColWidth(c, kColumns[c].widthTwips);
        VsFList1->setTextMatrix(0, c, QString::fromUtf16(kColumns[c].header));
    }
    VsFList1->setColHidden(static_cast<int>(std::size(kColumns)) - 1, true);
    core::FormatGrid(*VsFList1, 0);
}

bool FrmGlobalMonitoring::isAnswering(int row) const
{
    const auto col = VsFList1->colIndex(kAnsweredKey);
    return col && !VsFList1->textMatrix(row, *col).isEmpty();
}

void FrmGlobalMonitoring::discoveryTick()
{
    const PollSchedule::DiscoveryStep step = m_schedule.discoveryTick();
    request(step.askRow, PollRequestKind::ProductInfo);
    if (!step.complete)
        return;
    try {
        if (core::MainWindowLink *main = core::MainWindow())
            main->setStationEnabled();
    } catch (...) {
        // Marking the stations failed half-way; discovery ends all the same.
    }
    m_schedule.endDiscovery();
}

void FrmGlobalMonitoring::request(std::optional<int> row, PollRequestKind kind)
{
    if (!row)
        return;
    PollRequest asked{kind, *row, VsFList1->textMatrix(*row, kNameColumn), 0};
    // No frame for a device ID that may not be addressed: the row is simply not asked
    // in this tick, and the pass goes on with the next one.
    const auto frame = core::RequestFrame(core::GetDeviceIdByStation(asked.stationName), RequestTail(kind));
    if (!frame)
        return;
    asked.deviceId = frame->front();
    const QString port = core::GetPortByStation(asked.stationName);
    // The request counts as out only once it is really sent: while another reply is
    // being received the send waits, and that reply must still find its own request.
    platform::ReceiveGate::instance().whenIdle(this, [this, asked, port, frame = *frame] {
        m_outstanding.sent(asked);
        MSComm1->OpenPortAndSend(port, frame);
    });
}

void FrmGlobalMonitoring::HandleReply(const core::Bytes &reply)
{
    const auto asked = m_outstanding.answer(reply);
    // A reload may have rebuilt the grid since the request went out.
    if (!asked || VsFList1->textMatrix(asked->row, kNameColumn) != asked->stationName)
        return;
    using Decoder = void (FrmGlobalMonitoring::*)(int, const core::Bytes &);
    static constexpr std::pair<PollRequestKind, Decoder> kDecoders[] = {
        {PollRequestKind::ProductInfo, &FrmGlobalMonitoring::MarkAnswered},
        {PollRequestKind::LiveData, &FrmGlobalMonitoring::DecodeOverviewRow},
        {PollRequestKind::LoadWorkingMode, &FrmGlobalMonitoring::DecodeLoadModeFlag},
    };
    for (const auto &[kind, decoder] : kDecoders)
        if (kind == asked->kind)
            (this->*decoder)(asked->row, reply);
}

void FrmGlobalMonitoring::MarkAnswered(int row, const core::Bytes &reply)
{
    if (const auto col = VsFList1->colIndex(kAnsweredKey))
        VsFList1->setTextMatrix(row, *col, QStringLiteral("1"));
    VsFList1->setCellData(row, kProductInfoSlotColumn, QVariant::fromValue(reply));
}

void FrmGlobalMonitoring::DecodeOverviewRow(int row, const core::Bytes &reply)
{
    const QVariant copy = QVariant::fromValue(reply);
    VsFList1->setCellData(row, kLiveBlockSlotColumn, copy);
    // The data logger writes its records from this slot; row r of its grid is row r here.
    if (auto *logger = core::Windows::get<history::FrmMaintenanceRecord>())
        logger->VSFlexGrid1->setCellData(row, kLiveBlockSlotColumn, copy);
    const QString name = VsFList1->textMatrix(row, kNameColumn);
    try {
        if (FrmRealTimeMonitoring *live = livePageMonitoring(name))
            live->readDatasA2(reply);
    } catch (...) {
        // The live page's failure leaves the overview row to be written all the same.
    }
    const auto texts = DecodeOverviewTexts(reply);
    if (!texts)
        return;
    for (const OverviewField &field : kOverviewFields)
        if (const auto col = VsFList1->colIndex(QLatin1String(field.columnKey)))
            VsFList1->setTextMatrix(row, *col, (*texts).*field.text);
}

void FrmGlobalMonitoring::DecodeLoadModeFlag(int row, const core::Bytes &reply)
{
    if (FrmRealTimeMonitoring *live = livePageMonitoring(VsFList1->textMatrix(row, kNameColumn)))
        live->readDatasA3(reply);
}

void FrmGlobalMonitoring::setCounterEnabled(bool on)
{
    Timer2->setEnabled(on);
}

void FrmGlobalMonitoring::closePort()
{
    MSComm1->port().setPortOpen(false);
}

void FrmGlobalMonitoring::setPollInterval(int seconds)
{
    PollInterval = seconds;
}

void FrmGlobalMonitoring::closeEvent(QCloseEvent *event)
{
    event->ignore();
    hide();
}

}  // namespace lumaro::monitoring
