#pragma once

#include "tests/support/ProgramRig.h"

#include <QString>
#include <array>
#include <memory>

namespace lumaro::history {
class FrmMaintenanceRecord;
}
namespace lumaro::monitoring {
class FrmGlobalMonitoring;
}

namespace lumaro::test {

// The real program against two simulated buses with four stations, loaded in this
// row order: 东山站 (COM1, ID 1), 西山站 (COM1, ID 2), 南湖站 (COM2, ID 1) and 北坡站
// (COM2, ID 3), whose controller is silent. Two stations share device ID 1 on the
// two buses, so a reply credited to the wrong bus shows.
//
// Each answering station's controller holds recognisable values in the registers
// the overview shows: a marker (1 at the start, 2 after holdMarker) in its totals
// and counts, its own states and faults, and a total of 2^31 and more for 东山站.
// The data logger's read interval is 1 second; window timers run at a quarter of
// their time, so a tick is 250 ms, well above the 100 ms receive wait.
class PollerScene {
public:
    struct Station {
        const char *name;
        int com;
        int deviceId;
    };
    static constexpr int kStationCount = 4;
    static const std::array<Station, kStationCount> kStations;
    static constexpr int kSilentRow = 4;
    static constexpr int kPollInterval = 1;
    static constexpr const char *kTimeScale = "0.25";

    PollerScene();
    ~PollerScene();

    // Starts both buses, fills the port list and the station table and opens the
    // main window; false when a bus did not start or a register could not be held.
    bool open();
    // Until the main window reports the end of discovery.
    bool waitForDiscovery(int timeoutMs = 20000);

    ProgramRig &rig() { return *m_rig; }
    ctrlsim::SimulatorProcess *bus(int com) const { return m_buses[com - 1]; }
    // Starts a bus again, holding the given marker: after it has gone away, or beside
    // the old one, whose link then leads to the new one.
    bool restartBus(int com, int marker);
    monitoring::FrmGlobalMonitoring *poller() const;
    history::FrmMaintenanceRecord *logger() const;
    int tickMs() const;

    // Holds the marker's values in the controller of the station in that row (1-based).
    bool holdMarker(int row, int marker);

    QString cell(int row, const char *columnKey) const;
    // Whether the row shows exactly what its station's controller holds with the marker.
    bool rowShows(int row, int marker) const;
    // Whether every state and total column of the row is empty.
    bool rowIsEmpty(int row) const;
    // The row whose station's values the row shows (by its work-day count), 0 when it
    // shows nothing, -1 when it shows something no station holds.
    int stationShownIn(int row) const;
    // The marker of the live block in the logger's slot of the row, checking that the
    // block is 73 bytes from the row's device ID: 0 when the slot is empty, -1 when it
    // holds anything else.
    int loggerSlotMarker(int row) const;

private:
    std::unique_ptr<ProgramRig> m_rig;
    std::array<ctrlsim::SimulatorProcess *, 2> m_buses{};
};

}  // namespace lumaro::test
