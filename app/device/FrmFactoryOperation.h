#pragma once

#include "app/core/FrameCodec.h"
#include "app/device/DialogPort.h"
#include "app/device/FactoryCommands.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace lumaro::monitoring {
class SerialChannel;
}

namespace lumaro::device {

// Factory operations ("系统设置"): restore the factory settings, clear the history, set
// the role of the RS485 port and restart the controller of one answering station. Each
// button sends one frame; the reply is checked against what its command expects and a
// success message shown. Closing it only hides it; the station list stays.
class FrmFactoryOperation : public QDialog {
    Q_OBJECT
public:
    explicit FrmFactoryOperation(QWidget *parent = nullptr);

    QComboBox *Combo1 = nullptr;
    QLineEdit *TextDeviceId = nullptr;
    QPushButton *Command1 = nullptr;
    QPushButton *Command2 = nullptr;
    QPushButton *Command3 = nullptr;
    QPushButton *Command4 = nullptr;
    QLineEdit *Text1 = nullptr;
    QPushButton *Command5 = nullptr;
    monitoring::SerialChannel *MSComm1 = nullptr;
    int CommState = 0;

    QPushButton *button(FactoryCommand command) const;
    void done(int result) override;

private:
    void buildWindow();
    void stationChoice();
    void sendCommand(FactoryCommand command);
    void onReply(const core::Bytes &reply);

    int m_askedAddress = 0;
    DialogPort *m_port = nullptr;
};

}  // namespace lumaro::device
