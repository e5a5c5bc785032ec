#include "app/monitoring/FrmGlobalMonitoring.h"

#include "app/core/GridStyle.h"
#include "app/monitoring/PollerPort.h"
#include "app/monitoring/SerialChannel.h"
#include "platform/grid/FlexGrid.h"

#include <QCloseEvent>
#include <QVBoxLayout>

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

// The grid sits 120 twips (8 pixels) in from the window's edges.
constexpr int kGridMarginPixels = 120 / 15;

}  // namespace

FrmGlobalMonitoring::FrmGlobalMonitoring(QWidget *parent) : QWidget(parent)
{
    VsFList1 = new platform::FlexGrid(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(kGridMarginPixels, kGridMarginPixels, kGridMarginPixels, kGridMarginPixels);
    layout->addWidget(VsFList1);
    buildGrid();

    MSComm1 = new SerialChannel(this);
    setPollerPort(&MSComm1->port());

    Timer1 = new platform::WinTimer(this, 1000);
    Timer2 = new platform::WinTimer(this, 1000);
    Timer3 = new platform::WinTimer(this, 1000);
    Timer4 = new platform::WinTimer(this, 1000);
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
