#pragma once

#include "app/core/StationTable.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace lumaro::core {

// The station dialog: adds, changes, deletes or only shows one station record. The
// main window picks the mode by enabling one of the action buttons (or none).
class FrmAddStation : public QDialog {
    Q_OBJECT
public:
    explicit FrmAddStation(QWidget *parent = nullptr);

    // Enables or disables the 13 input fields; the buttons are left alone.
    void setFieldsEnabled(bool enabled);
    // Loads the station into the fields and shows the dialog modally. Returns when it
    // has closed; when the database cannot be read the dialog is not shown (and when
    // another program holds it locked, the operator is told so).
    void openStation(const QString &name);

    QString OriginalName;

    QLineEdit *StationNameSS = nullptr;
    QLineEdit *DeviceID = nullptr;
    QComboBox *Port = nullptr;
    QComboBox *ArraysType = nullptr;
    QLineEdit *PeakPower = nullptr;
    QLineEdit *Voc = nullptr;
    QLineEdit *Vmp = nullptr;
    QComboBox *BatteryType = nullptr;
    QLineEdit *Capacity = nullptr;
    QLineEdit *Voltage = nullptr;
    QComboBox *LoadType = nullptr;
    QLineEdit *Power = nullptr;
    QPlainTextEdit *Remarks = nullptr;
    QPushButton *Command1 = nullptr;  // "添加"
    QPushButton *Command2 = nullptr;  // "取消"
    QPushButton *Command3 = nullptr;  // "更新"
    QPushButton *Command4 = nullptr;  // "删除"

    void Command1Click();
    void Command3Click();
    void Command4Click();

    StationRecord fields() const;
    void setFields(const StationRecord &record);

private:
    // The checks that add and update share; false when a message was shown.
    bool checkRequired(const QString &emptyNameMessage);
    bool checkRights();
    void say(const QString &text);
    // Tells that the station database could not be read or written (another program
    // holds it locked, or it cannot be used), and what was therefore not done.
    void sayDatabaseFailed(const StationStatus &status, const QString &notDone);
};

}  // namespace lumaro::core
