#pragma once

#include "app/history/LoggerWriterThread.h"
#include "platform/base/WinTimer.h"

#include <QDialog>
#include <QHash>
#include <optional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QScrollBar;

namespace lumaro::platform {
class FlexGrid;
}

namespace lumaro::history {

// The data logger's window ("数据保存"): the settings dialog, and behind it the logger
// itself. Its station grid holds the stations in the overview's row order, with the
// tick and, in the tick cell's data slot, the last live block the poller stored. The
// save clock starts a save cycle every save interval; the walk then visits one station
// row per 300 ms and hands each ticked station's record to the file writer, which
// writes it to the station's CSV files on a thread of its own. Closing the window only
// hides it; when the program ends, what was handed over is written first.
class FrmMaintenanceRecord : public QDialog {
    Q_OBJECT
public:
    explicit FrmMaintenanceRecord(QWidget *parent = nullptr);
    ~FrmMaintenanceRecord() override;

    platform::FlexGrid *VSFlexGrid1 = nullptr;  // station grid: tick, name, device ID, current file
    platform::FlexGrid *VSFlexGrid2 = nullptr;  // record queue titles (never shown)
    platform::WinTimer *Timer1 = nullptr;       // applies the settings one second after a row was added
    platform::WinTimer *Timer2 = nullptr;       // save clock
    platform::WinTimer *Timer3 = nullptr;       // station walk

    QComboBox *Combo1 = nullptr;
    QCheckBox *Check1 = nullptr;
    QLineEdit *TextFilePath = nullptr;
    QPushButton *Command1 = nullptr;
    QLineEdit *TextSaveHours = nullptr;
    QScrollBar *VScroll1 = nullptr;
    QLineEdit *TextSaveMinutes = nullptr;
    QScrollBar *VScroll2 = nullptr;
    QLineEdit *TextLineCount = nullptr;
    QLineEdit *TextSizeLimit = nullptr;
    QPushButton *Command3 = nullptr;
    QPushButton *Command4 = nullptr;

    int SecondsCounter = 0;
    int SaveIntervalSeconds = 0;
    int SaveCycleCounter = 0;

    void ApplyLoggerSettings();
    void Command1Click();
    void Command3Click();
    // Appends the header line to the file, creating it.
    void printLine1(const QString &file);

    // The read interval in force: key "Read Interval", "10" when missing, at most 60.
    static QString ReadInterval();

    // Records handed to the file writer and not written yet, and records made since
    // the window was created.
    std::size_t queuedRecords() const { return m_writer.unwritten(); }
    std::size_t recordsMade() const { return m_recordsMade; }
    // The walk's row; 0 while no walk is under way.
    int walkRow() const { return m_walkRow; }

    // Cancel and the close box: the fields and ticks go back to what they were when
    // the dialog was shown, so an edit that was not confirmed takes no effect.
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void saveClockTick();
    void walkTick();
    void endWalk();
    void toggleTick();
    void SaveQueuedRecords();
    void DecodeRealtimeRecord(int row);
    void hoursChanged();
    void minutesChanged();

    void filesSettled(const QHash<QString, QString> &files);

    LoggerWriterThread m_writer;
    int m_cyclesStarted = 0;  // save cycles since the window was created, never reset
    int m_walkRow = 0;
    std::size_t m_recordsMade = 0;
    QStringList m_refusedStations;  // names already said to be unusable as folders
    struct Fields {
        QString readInterval, filePath, hours, minutes, lineCount, sizeLimit;
        bool autoSaving = false;
        QHash<QString, QString> ticks;  // station name -> tick text
    };
    Fields fieldsNow() const;
    std::optional<Fields> m_shown;  // the fields when the dialog was shown
};

}  // namespace lumaro::history
