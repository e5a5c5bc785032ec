#pragma once

#include "app/core/FrameCodec.h"

#include <QDialog>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace lumaro::platform {
class WinTimer;
}

namespace lumaro::monitoring {
class SerialChannel;
}

namespace lumaro::device {

// Bus-address scan and device-ID write ("设备ID设置") on a chosen port: the scan asks
// addresses 1 to 241, one every 300 ms, and stops at the first that answers; the write
// gives the controller found a new address. The poller's idle counter is off while a
// scan runs and on again at every way out. The dialog really closes.
class FrmDeviceIDSetting : public QDialog {
    Q_OBJECT
public:
    explicit FrmDeviceIDSetting(QWidget *parent = nullptr);
    ~FrmDeviceIDSetting() override;

    QComboBox *Combo1 = nullptr;
    QLineEdit *TextDeviceId = nullptr;
    QPushButton *Command1 = nullptr;
    QPushButton *Command2 = nullptr;
    QGroupBox *Frame1 = nullptr;
    QLabel *Label3 = nullptr;
    platform::WinTimer *Timer2 = nullptr;
    platform::WinTimer *Timer1 = nullptr;
    monitoring::SerialChannel *MSComm2 = nullptr;
    monitoring::SerialChannel *MSComm3 = nullptr;

    int ScanAddress = 0;
    // The address of the controller the last successful scan found, for the whole
    // program run, moved with it by every acknowledged write: a later write, also from a
    // later opening of the dialog, goes to it without a new scan. 0 until a scan found one.
    static int FoundDeviceId;
    // The port entry that scan found it on: the address is that bus's, and a write on
    // any other port is refused (another controller there may answer to it).
    static QString FoundOnPort;

    bool isScanning() const;
    void Command1Click();
    void Command2Click();
    void done(int result) override;

private:
    void buildWindow();
    void scanTick();
    void endScan();
    void onScanReply(const core::Bytes &reply);
    void onWriteReply(const core::Bytes &reply);
    void writeWindowTick();

    // Whether a probe's answer is still awaited: from the scan start until an answer
    // came (the last probe's answer may come after the scan has ended).
    bool m_awaitingAnswer = false;
    // The entry the last probe went to: an answer belongs to that bus.
    QString m_probedPort;
    // The write whose acknowledgement is awaited: from which address to which, on
    // which port entry.
    struct PendingWrite {
        int from = 0;
        int to = 0;
        QString port;
    };
    PendingWrite m_write;
};

}  // namespace lumaro::device
