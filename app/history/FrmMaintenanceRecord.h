#pragma once

#include "platform/base/WinTimer.h"

#include <QDialog>

namespace lumaro::platform {
class FlexGrid;
}

namespace lumaro::history {

// The data logger's window ("数据保存"). Its station grid holds the stations in the
// overview's row order; its settings timer applies the logger's settings, the read
// interval of the poller among them, one second after the last station row was added.
// Closing it only hides it.
class FrmMaintenanceRecord : public QDialog {
    Q_OBJECT
public:
    explicit FrmMaintenanceRecord(QWidget *parent = nullptr);

    platform::FlexGrid *VSFlexGrid1 = nullptr;  // station grid: tick, name, device ID
    platform::FlexGrid *VSFlexGrid2 = nullptr;  // record queue
    platform::WinTimer *Timer1 = nullptr;       // settings timer

    void ApplyLoggerSettings();

    // The read interval in force: key "Read Interval", "10" when missing, at most 60.
    static QString ReadInterval();
};

}  // namespace lumaro::history
