#pragma once

#include "app/core/FrameCodec.h"

#include <QWidget>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace lumaro::monitoring {

// The daily page of one station. It counts as monitoring while its Start button
// (Command2) is disabled. Closing it only hides it.
class FrmMonitoring1 : public QWidget {
    Q_OBJECT
public:
    explicit FrmMonitoring1(QWidget *parent = nullptr);

    QComboBox *Combo1 = nullptr;
    QPushButton *Command2 = nullptr;  // start
    QPushButton *Command9 = nullptr;  // stop

    // Identification, written by the live page.
    QLineEdit *TextDeviceId = nullptr;
    QLineEdit *TextModel = nullptr;
    QLineEdit *TextVersion = nullptr;
    QLineEdit *TextSerial = nullptr;

    bool isMonitoring() const;
    void ClearAll();
    void Command9Click();
    // A live-data block (73 bytes) of the station shown.
    void readDatasA2(const core::Bytes &reply);

protected:
    void closeEvent(QCloseEvent *event) override;
};

}  // namespace lumaro::monitoring
