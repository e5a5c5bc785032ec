#pragma once

#include "app/core/FrameCodec.h"
#include "app/core/PollerControl.h"
#include "platform/base/WinTimer.h"

#include <QWidget>

namespace lumaro::platform {
class FlexGrid;
}

namespace lumaro::monitoring {

class SerialChannel;

// The overview of every station and the poller behind it: discovery of the
// controllers that answer, then poll cycles of live data and load mode for ever.
// Closing the window only hides it.
class FrmGlobalMonitoring : public QWidget, public core::PollerControl {
    Q_OBJECT
public:
    explicit FrmGlobalMonitoring(QWidget *parent = nullptr);
    ~FrmGlobalMonitoring() override;

    platform::FlexGrid *VsFList1 = nullptr;  // the overview grid
    SerialChannel *MSComm1 = nullptr;        // the poller's own port

    platform::WinTimer *Timer1 = nullptr;  // live-data pass tick
    platform::WinTimer *Timer2 = nullptr;  // idle counter of the poll cycle
    platform::WinTimer *Timer3 = nullptr;  // load-mode pass tick
    platform::WinTimer *Timer4 = nullptr;  // discovery tick

    int PollInterval = 0;
    int DiscoveryRow = 0;

    // PollerControl
    void setCounterEnabled(bool on) override;
    void closePort() override;
    void setPollInterval(int seconds) override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildGrid();
};

}  // namespace lumaro::monitoring
