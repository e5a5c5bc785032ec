#pragma once

#include "app/core/FrameCodec.h"

#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <optional>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace lumaro::platform {
class ChartControl;
class WinTimer;
}  // namespace lumaro::platform

namespace lumaro::monitoring {

class FrmRealTimeMonitoring;
class SerialChannel;

// The daily page of one station: its identification, the day's statistics that the
// controller keeps, a clock and the three live curves. It works hand in hand with the
// live page: a station choice, a Start or a Stop on either page reaches the other, and
// the live page writes the identification and draws the curves. The page itself reads
// one live block 900 ms after each station choice. It counts as monitoring while its
// Start button (Command2) is disabled. Closing it only hides it.
class FrmMonitoring1 : public QWidget {
    Q_OBJECT
public:
    explicit FrmMonitoring1(QWidget *parent = nullptr);

    QComboBox *Combo1 = nullptr;      // station picker
    QPushButton *Command2 = nullptr;  // "开始监控"
    QPushButton *Command9 = nullptr;  // "停止监控"

    // Identification: the device ID from the station table, the rest written by the live page.
    QLineEdit *TextDeviceId = nullptr;
    QLineEdit *TextModel = nullptr;
    QLineEdit *TextVersion = nullptr;
    QLineEdit *TextSerial = nullptr;

    QLineEdit *Text3 = nullptr;  // clock

    // The day's statistics (frame "日常数据").
    QLineEdit *Text23 = nullptr, *Text22 = nullptr;  // lowest, highest battery voltage
    QLineEdit *Text21 = nullptr, *Text20 = nullptr;  // highest charge, discharge current
    QLineEdit *Text24 = nullptr, *Text25 = nullptr;  // highest charge, discharge power
    QLineEdit *Text26 = nullptr, *Text27 = nullptr;  // charge, discharge ampere-hours
    QLineEdit *Text8 = nullptr, *Text12 = nullptr;   // generated, consumed energy

    // The curves: voltage, current and power, each under its caption box.
    QTabWidget *SSTab1 = nullptr;
    QLineEdit *Text2 = nullptr, *Text4 = nullptr, *Text5 = nullptr;
    platform::ChartControl *MSChart1 = nullptr, *MSChart2 = nullptr, *MSChart3 = nullptr;

    SerialChannel *MSComm1 = nullptr;
    platform::WinTimer *Timer1 = nullptr;  // one live read 900 ms after a station choice
    platform::WinTimer *Timer2 = nullptr;  // clock, every second
    platform::WinTimer *Timer3 = nullptr;  // automatic start, every 5 seconds

    // 1 after a station choice, 2 once the page's own read has gone out. The pending
    // automatic start is the live page's AutoStartFlag, which both pages share.
    int CommState = 0;

    bool isMonitoring() const;
    // Empties the identification, the clock, the tab captions and the statistics.
    void ClearAll();
    void Command9Click();
    // A live block (73 bytes) fills the day's statistics; other lengths change nothing.
    void readDatasA2(const core::Bytes &reply);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildWindow();
    QWidget *buildStatistics();
    QWidget *buildCurves();

    void stationChoice();
    void readLiveDataOnce();
    void onReply(const core::Bytes &reply);
    void start();
    void autoStartTick();
    void clockTick();

    FrmRealTimeMonitoring *livePage() const;

    // A read that gets no reply would keep the page's port, and with it the bus, from
    // the poller; the port is given back when no reply has come in time.
    QTimer m_replyDeadline;
    // The address of the page's own read: a reply from any other controller on the bus
    // (a late answer to another window's request) is not this station's day.
    std::optional<std::uint8_t> m_askedAddress;
};

}  // namespace lumaro::monitoring
