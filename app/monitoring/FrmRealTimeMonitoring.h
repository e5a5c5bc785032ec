#pragma once

#include "app/core/FrameCodec.h"
#include "app/monitoring/LiveCurves.h"
#include "app/monitoring/LivePageTexts.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace lumaro::platform {
class WinTimer;
}

namespace lumaro::monitoring {

class FrmMonitoring1;
class SerialChannel;

// The live page of one station. Picking a station reads its identification and one
// live block; while the page monitors, the poller hands it every live block and
// load-mode reply of that station. It counts as monitoring while its Start button
// (Command2) is disabled. Closing it only hides it.
class FrmRealTimeMonitoring : public QWidget {
    Q_OBJECT
public:
    explicit FrmRealTimeMonitoring(QWidget *parent = nullptr);

    QComboBox *Combo1 = nullptr;       // station picker
    QPushButton *Command2 = nullptr;   // "开始监控"
    QPushButton *Command9 = nullptr;   // "停止监控"

    // Identification, shown only.
    QLineEdit *TextDeviceId = nullptr;
    QLineEdit *TextModel = nullptr;
    QLineEdit *TextVersion = nullptr;  // device version
    QLineEdit *SoftSw = nullptr;       // first version number, shown in place of TextVersion while peeked
    QLineEdit *TextSerial = nullptr;
    QLabel *Label34 = nullptr;         // "设备版本"

    // Panel, battery, load and controller.
    QLineEdit *Text3 = nullptr, *Text2 = nullptr, *Text4 = nullptr, *Text6 = nullptr;
    QLineEdit *Text9 = nullptr, *Text13 = nullptr, *Text5 = nullptr, *Text7 = nullptr, *Text11 = nullptr,
              *Text10 = nullptr;
    QLineEdit *Text16 = nullptr, *Text17 = nullptr, *Text15 = nullptr, *Text14 = nullptr;
    QLineEdit *Text18 = nullptr, *Text19 = nullptr;

    // Load switch: usable only while the station shown was last read in manual mode.
    QWidget *Picture9 = nullptr;
    QToolButton *Option1 = nullptr;  // load on
    QToolButton *Option2 = nullptr;  // load off
    QLabel *Label1 = nullptr;

    platform::WinTimer *Timer1 = nullptr;  // one live read 300 ms after a station choice
    platform::WinTimer *Timer5 = nullptr;  // 500 ms lock-out of the load switch
    platform::WinTimer *Timer6 = nullptr;  // automatic start after a station choice
    SerialChannel *MSComm1 = nullptr;

    // The request whose reply the page expects: 1 identification, 2 live block, 4 load switch.
    int CommState = 0;
    // 1 while an automatic start is pending. The two monitoring pages share this one
    // flag: a station choice on either page sets it; a Start or Stop on either page (a
    // button, Command2Click, Command9Click, a station reload) clears it; the first
    // automatic-start tick of either page that finds it set clears it and runs Start,
    // which starts both pages, so a choice starts monitoring once.
    int AutoStartFlag = 0;
    std::int16_t VersionPeekFlag = 0;

    bool isMonitoring() const;
    void ClearAll();
    void Command2Click();
    void Command9Click();
    // A live-data block (73 bytes) and a load-mode register reply (5 bytes) of the
    // monitored station, handed over by the poller; other lengths change nothing.
    void readDatasA2(const core::Bytes &reply);
    void readDatasA3(const core::Bytes &reply);
    // The identification block (37 bytes).
    void DecodeProductInfo(const core::Bytes &reply);

    // The curves' axis rule: Int(x × 1.1) + 1; nullopt when it does not fit 32 bits.
    std::optional<std::int32_t> jiashi(const double &x) const;

    // The three live curves of the daily page, moved on by each live block while the
    // daily page monitors; the numbers are kept here and drawn on the daily page's charts.
    const LiveCurves &curves() const { return m_curves; }
    void InitCurves();
    void UpdateVoltageCurve(double array, double battery, double load);
    void UpdateCurrentCurve(double array, double battery, double load);
    void UpdatePowerCurve(double array, double battery, double load);

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildWindow();
    QWidget *buildIdentification();
    QWidget *buildLoadSwitch();
    void connectIdentificationCopies();

    void stationChoice();
    void readLiveDataOnce();
    void readLiveDataAfterIdentification();
    void autoStartTick();
    void lockoutTick();
    void pressLoadSwitch(bool on);
    void sendToStation(const QString &station, const char *request);
    void onReply(const core::Bytes &reply);

    void showVersionPeek(bool pressed);
    void moveCurves();
    void moveCurve(LiveCurves::Chart which, const LiveCurves::Values &values);
    QLineEdit *box(LiveField field) const;

    FrmMonitoring1 *dailyPage() const;

    LiveCurves m_curves;
    // A request that gets no reply would keep the page's port, and with it the bus,
    // from the poller; it is closed when no reply has come in time.
    QTimer m_replyDeadline;
    // The address of the page's own last request: a reply from any other controller on
    // the bus (a late answer to another window's request) is not this station's.
    std::optional<std::uint8_t> m_askedAddress;
    // The one-shot live read came due while the identification read still waited for
    // its answer, and goes out once that answer has been handled or its deadline passed.
    bool m_liveReadWaits = false;
    QElapsedTimer m_sinceRequest;  // since the page's last request went out
};

}  // namespace lumaro::monitoring
