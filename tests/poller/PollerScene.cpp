/*
 * Builds the scene for the poller tests: the program on two simulated buses, whose answering
 * controllers hold register values that make every overview text predictable. open starts the
 * buses, registers the ports and stations, and sets the logger's read interval. It then writes
 * marker 1 into each answering controller, all before the main window opens. restartBus and
 * holdMarker change what a bus holds later on. The checking methods read grid cells by column key
 * and compare them with expectedTexts. They also decode the work-day count, 100 * row + marker, to
 * tell which station and marker a row or a logger slot holds.
 */
#include "tests/poller/PollerScene.h"

#include "app/core/FrmMDI.h"
#include "app/core/Settings.h"
#include "app/core/Windows.h"
#include "app/history/FrmMaintenanceRecord.h"
#include "app/monitoring/FrmGlobalMonitoring.h"
#include "platform/base/WinTimer.h"
#include "platform/grid/FlexGrid.h"
#include "tests/support/EventLoop.h"

namespace lumaro::test {
namespace {

// What the controller of each answering station holds besides its marker, and the
// states the overview words from it.
struct HeldStates {
    // High byte bit 7 is the load and the low byte is the charging state, so 0x8002 means load on
    // with charging state 2.
    int statusWord;
    int faultWord;
    // Only row 1 sets this word. With marker 1 its charge Ah becomes 0x8000 * 65536 + 1001 =
    // 2147484649, above 2^31.
    int chargeAhHighWord;
    const char *device, *panel, *charging, *battery, *load;
};
// There is one entry for each answering row, rows 1 to 3; the silent row 4 has none.
const HeldStates kHeld[] = {
    {0x8002, 0x0005, 0x8000, "正常", "正常", "MPPT充电", "过放", "已打开"},
    {0x0005, 0x1100, 0x0000, "正常", "太阳能板反接", "浮充充电", "正常", "已关闭"},
    {0x0003, 0x0028, 0x0000, "设备超温", "正常", "均衡充电", "正常", "负载短路"},
};

struct Held {
    int reg;
    int value;
};

// The registers of the station numbered k (its row) with marker m.
std::vector<Held> heldRegisters(int k, int m)
{
    const HeldStates &s = kHeld[k - 1];
    // These registers fall inside the live request starting at 0x0100, so 0x0115 lands at bytes
    // 45-46 of the reply (3 + 2 * 0x15). Work days of 100 * k + m let both k and m be read back,
    // which holds only while m stays below 100. Each total is a high register followed by a low
    // one, e.g. 0x011C and 0x011D hold charge kWh in thousandths.
    return {{0x0115, 100 * k + m},     {0x0116, k},        {0x0117, 10 * k + m},
            {0x0118, s.chargeAhHighWord}, {0x0119, 1000 * k + m}, {0x011A, 0},
            {0x011B, 500 + 10 * k + m}, {0x011C, 0},        {0x011D, 1500 * k + 10 * m},
            {0x011E, 0},                {0x011F, 990 * k + m}, {0x0120, s.statusWord},
            {0x0121, s.faultWord}};
}

QString kiloWattHours(int thousandths)
{
    // Twelve significant digits drop trailing zeros the way the overview does, so 3010 thousandths
    // gives "3.01".
    return QString::number(thousandths / 1000.0, 'g', 12);
}

// The overview texts of station k with marker m, by column key.
std::vector<std::pair<const char *, QString>> expectedTexts(int k, int m)
{
    const HeldStates &s = kHeld[k - 1];
    // The high word times 65536 plus the low word is computed in 64 bits, so row 1's total above
    // 2^31 stays positive.
    const qulonglong chargeAh = qulonglong(s.chargeAhHighWord) * 65536 + qulonglong(1000 * k + m);
    return {
        {"Device State", QString::fromUtf8(s.device)},
        {"Array State", QString::fromUtf8(s.panel)},
        {"Charging State", QString::fromUtf8(s.charging)},
        {"Battery State", QString::fromUtf8(s.battery)},
        {"Load State", QString::fromUtf8(s.load)},
        {"Charge Ah", QString::number(chargeAh)},
        {"Discharge Ah", QString::number(500 + 10 * k + m)},
        {"Charge KWh", kiloWattHours(1500 * k + 10 * m)},
        {"Discharge KWh", kiloWattHours(990 * k + m)},
        {"Total work days", QString::number(100 * k + m)},
        {"Batt.LVD times", QString::number(k)},
        {"Batt.chargefully times", QString::number(10 * k + m)},
    };
}

const char *const kStateAndTotalKeys[] = {
    "Device State", "Array State", "Charging State", "Battery State", "Load State", "Charge Ah",
    "Discharge Ah", "Charge KWh", "Discharge KWh", "Total work days", "Batt.LVD times",
    "Batt.chargefully times"};

struct BusSetup {
    QList<int> devices;
    QStringList extra;
};
// There is one entry per COM port. COM1 carries devices 1 and 2, COM2 carries devices 1 and 3, and
// the extra arguments for COM2 name device 3.
const BusSetup kBusSetups[] = {
    {{1, 2}, {}},
    {{1, 3}, {"--fault", "3:silent"}},
};

}  // namespace

// Rows follow array order, and rows 1 and 3 share device ID 1 on different buses.
const std::array<PollerScene::Station, PollerScene::kStationCount> PollerScene::kStations{{
    {"东山站", 1, 1},
    {"西山站", 1, 2},
    {"南湖站", 2, 1},
    {"北坡站", 2, 3},
}};

PollerScene::PollerScene() : m_rig(std::make_unique<ProgramRig>(QString::fromLatin1(kTimeScale))) {}

PollerScene::~PollerScene() = default;

bool PollerScene::open()
{
    // Both buses start before anything else, and a failed start ends open with false.
    for (int com = 1; com <= 2; ++com) {
        m_buses[com - 1] = m_rig->addBus(com, kBusSetups[com - 1].devices, kBusSetups[com - 1].extra);
        if (!m_buses[com - 1])
            return false;
    }
    m_rig->setPorts({"COM1,9600", "COM2,9600"});
    for (const Station &s : kStations)
        m_rig->addStation(QString::fromUtf8(s.name), QStringLiteral("COM%1,9600").arg(s.com),
                          QString::number(s.deviceId));
    core::PutIniString(QStringLiteral("Maintenance Record"), QStringLiteral("Read Interval"),
                       QString::number(kPollInterval));
    // Only rows below kSilentRow get registers, each written with marker 1 before the window
    // opens.
    for (int row = 1; row < kSilentRow; ++row)
        if (!holdMarker(row, 1))
            return false;
    m_rig->openMainWindow();
    return true;
}

bool PollerScene::waitForDiscovery(int timeoutMs)
{
    return waitUntil([&] { return m_rig->mainWindow()->logText().contains(QStringLiteral("刷新所有站点成功")); },
                     timeoutMs);
}

bool PollerScene::restartBus(int com, int marker)
{
    // The new process's pointer replaces the old one for this port. The marker is rewritten only
    // for stations on this port, so the other bus keeps its values.
    m_buses[com - 1] = m_rig->addBus(com, kBusSetups[com - 1].devices, kBusSetups[com - 1].extra);
    if (!m_buses[com - 1])
        return false;
    for (int row = 1; row < kSilentRow; ++row)
        if (kStations[row - 1].com == com && !holdMarker(row, marker))
            return false;
    return true;
}

monitoring::FrmGlobalMonitoring *PollerScene::poller() const
{
    return core::Windows::get<monitoring::FrmGlobalMonitoring>();
}

history::FrmMaintenanceRecord *PollerScene::logger() const
{
    return core::Windows::get<history::FrmMaintenanceRecord>();
}

int PollerScene::tickMs() const
{
    // One second of program time, passed through the platform timer's scaling.
    return platform::WinTimer::scaled(1000);
}

bool PollerScene::holdMarker(int row, int marker)
{
    const Station &s = kStations[row - 1];
    for (const Held &h : heldRegisters(row, marker)) {
        // The register is written as four hex digits and the value in decimal, so row 2 with
        // marker 1 sends "set 2 0115 201". Any reply other than "ok" returns false and leaves the
        // remaining registers unwritten.
        const QString line = QStringLiteral("set %1 %2 %3").arg(s.deviceId).arg(h.reg, 4, 16, QLatin1Char('0')).arg(h.value);
        if (bus(s.com)->command(line) != QLatin1String("ok"))
            return false;
    }
    return true;
}

QString PollerScene::cell(int row, const char *columnKey) const
{
    // A missing column gives a placeholder text, so any comparison against it fails instead of
    // reading another column.
    const auto col = poller()->VsFList1->colIndex(QLatin1String(columnKey));
    return col ? poller()->VsFList1->textMatrix(row, *col) : QStringLiteral("<no column %1>").arg(columnKey);
}

bool PollerScene::rowShows(int row, int marker) const
{
    // The silent row and rows outside 1 to 3 have no expected texts.
    if (row < 1 || row >= kSilentRow)
        return false;
    for (const auto &[key, text] : expectedTexts(row, marker))
        if (cell(row, key) != text)
            return false;
    return true;
}

bool PollerScene::rowIsEmpty(int row) const
{
    for (const char *key : kStateAndTotalKeys)
        if (!cell(row, key).isEmpty())
            return false;
    return true;
}

int PollerScene::stationShownIn(int row) const
{
    if (rowIsEmpty(row))
        return 0;
    // Work days of 301 name station 3 with marker 1. Every other column must then match that
    // station's texts, or the result is -1.
    const int workDays = cell(row, "Total work days").toInt();
    const int station = workDays / 100;
    const int marker = workDays % 100;
    if (station < 1 || station >= kSilentRow)
        return -1;
    for (const auto &[key, text] : expectedTexts(station, marker))
        if (cell(row, key) != text)
            return -1;
    return station;
}

int PollerScene::loggerSlotMarker(int row) const
{
    // The logger keeps each row's block as cell data in column 0.
    const QVariant slot = logger()->VSFlexGrid1->cellData(row, 0);
    if (!slot.isValid())
        return 0;
    const auto block = slot.value<core::Bytes>();
    // The block must look like a full live reply from this row's device: 73 bytes, function 3 and
    // byte count 70.
    if (block.size() != 73 || block[0] != kStations[row - 1].deviceId || block[1] != 3 || block[2] != 70)
        return -1;
    // Work days sit big-endian in bytes 45-46. If the hundreds do not equal this row, the block
    // came from another station and the result is -1.
    const int workDays = block[45] * 256 + block[46];
    return workDays / 100 == row ? workDays % 100 : -1;
}

}  // namespace lumaro::test
