#pragma once

#include "app/core/FrameCodec.h"

#include <QElapsedTimer>
#include <QWidget>
#include <functional>
#include <optional>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace lumaro::platform {
class FlexGrid;
class WinTimer;
}  // namespace lumaro::platform

namespace lumaro::monitoring {
class SerialChannel;
}

namespace lumaro::history {

// The history viewer: picks an answering station, shows its identification and reads
// the controller's day records for a chosen number of days back into a grid, one day
// per 150 ms tick, oldest day first; charts one quantity of the ticked days and
// exports the grid as CSV. Closing it only hides it, so a read goes on.
//
// Each request waits for its own reply: a day's reply lands only in that day's row and
// only from the address asked; a day that stays silent for 500 ms is left empty and
// counted, and the read ends after the last reply or its time-out. A read keeps the
// station it started with: choosing another station ends it, and picking the station
// shown again from the list is no choice at all.
class FrmHlstoryMonitoring : public QWidget {
    Q_OBJECT
public:
    explicit FrmHlstoryMonitoring(QWidget *parent = nullptr);

    QComboBox *Combo1 = nullptr;  // station picker
    QLineEdit *TextDeviceId = nullptr;
    QLineEdit *TextModel = nullptr;
    QLineEdit *TextVersion = nullptr;
    QLineEdit *TextSerial = nullptr;

    QComboBox *Combo2 = nullptr;      // days back to read
    QLineEdit *Text2 = nullptr;       // progress of a read, in Combo2's place
    QPushButton *Command5 = nullptr;  // "读取"
    QPushButton *Command8 = nullptr;  // "导出到excel表格"
    QComboBox *Combo3 = nullptr;      // quantity to chart
    QPushButton *Command6 = nullptr;  // "曲线"
    QPushButton *Command7 = nullptr;  // "柱状图"
    platform::FlexGrid *VsFList1 = nullptr;
    platform::WinTimer *Timer2 = nullptr;  // the day poll, 150 ms
    monitoring::SerialChannel *MSComm1 = nullptr;

    // 1 after a station choice (identification awaited), 2 after a read started.
    int CommState = 0;
    // N, the days back of the last read, and the day the next request asks for
    // (-1 once every day has been asked).
    int DaysRequested = 0;
    int DaysRemaining = -1;

    // The export's save dialog: returns the chosen file name, empty when cancelled.
    // Tests replace it.
    std::function<QString(QWidget *parent)> chooseSaveFile;

    bool isReading() const { return m_reading; }
    // Days of the last read that gave no usable reply.
    int failedDays() const { return m_failedDays; }
    // The day whose reply is awaited, if any.
    std::optional<int> outstandingDay() const { return m_outstandingDay; }

    // Empties the identification boxes and nothing else.
    void ClearAll();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildWindow();
    void writeGridHeader();

    void stationChoice();
    void readDays();
    void dayPollTick();
    void sendDay(int day);
    void finishRead();
    void endReadForOtherStation();
    void onReply(const core::Bytes &reply);
    void DecodeProductInfo(const core::Bytes &reply);
    void DecodeHistoryDay(const core::Bytes &reply);

    void ToggleTick();
    void showChart(std::int16_t type);
    void exportCsv();

    bool m_reading = false;
    QString m_readStation;
    int m_readDeviceId = 0;
    QString m_readPort;
    int m_failedDays = 0;
    // The day whose reply is awaited, and since when.
    std::optional<int> m_outstandingDay;
    QElapsedTimer m_sentAt;
    // The address the identification request went to.
    int m_identificationAddress = 0;
};

}  // namespace lumaro::history
