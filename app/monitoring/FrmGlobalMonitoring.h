#pragma once

#include "app/core/FrameCodec.h"
#include "app/core/PollerControl.h"
#include "app/monitoring/PollRequest.h"
#include "app/monitoring/PollSchedule.h"
#include "platform/base/WinTimer.h"

#include <QWidget>

namespace lumaro::platform {
class FlexGrid;
}

namespace lumaro::monitoring {

class SerialChannel;

// The overview of every station and the poller behind it: discovery of the
// controllers that answer, then poll cycles of live data and load mode for ever.
// The schedule decides which row to ask in each tick; this window sends the
// requests and writes the replies into the overview, the data logger's grid and the
// live page. Closing the window only hides it.
class FrmGlobalMonitoring : public QWidget, public core::PollerControl {
    Q_OBJECT
public:
    explicit FrmGlobalMonitoring(QWidget *parent = nullptr);
    ~FrmGlobalMonitoring() override;

private:
    PollSchedule m_schedule;  // first, so the members below can refer to it

public:
    platform::FlexGrid *VsFList1 = nullptr;  // the overview grid
    SerialChannel *MSComm1 = nullptr;        // the poller's own port

    platform::WinTimer *Timer1 = nullptr;  // live-data pass tick
    platform::WinTimer *Timer2 = nullptr;  // idle counter of the poll cycle
    platform::WinTimer *Timer3 = nullptr;  // load-mode pass tick
    platform::WinTimer *Timer4 = nullptr;  // discovery tick

    int &PollInterval;  // written by the data logger
    int &DiscoveryRow;  // set to 0 by the station loader before each discovery

    const PollSchedule &schedule() const { return m_schedule; }

    // Every reply that the port accepts (CRC good, first byte not 0).
    void HandleReply(const core::Bytes &reply);

    // PollerControl
    void setCounterEnabled(bool on) override;
    void closePort() override;
    void setPollInterval(int seconds) override;

signals:
    // The idle count has run out and a live-data pass begins.
    void cycleStarted();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildGrid();
    void discoveryTick();
    void request(std::optional<int> row, PollRequestKind kind);
    bool isAnswering(int row) const;

    // The reply decoders, each for the row whose station was asked.
    void MarkAnswered(int row, const core::Bytes &reply);
    void DecodeOverviewRow(int row, const core::Bytes &reply);
    void DecodeLoadModeFlag(int row, const core::Bytes &reply);

    OutstandingRequest m_outstanding;
};

}  // namespace lumaro::monitoring
