#pragma once

#include "app/core/FrameCodec.h"
#include "app/device/ControlParameterBlock.h"

#include <QDialog>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <optional>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace lumaro::platform {
class WinTimer;
}
namespace lumaro::monitoring {
class SerialChannel;
}

namespace lumaro::device {

// The control-parameter dialog ("控制参数"): choose an answering station, see its rated
// values, read its parameter block, edit, write it back, restore the reference values.
// It is loaded once and only hidden when closed, so its values, locks, timers and read
// state last for the whole run.
class FrmControlParameter : public QDialog {
    Q_OBJECT
public:
    explicit FrmControlParameter(QWidget *parent = nullptr);

    QComboBox *Combo1 = nullptr;  // stations, filled by the main window
    QLineEdit *TextDeviceId = nullptr;
    QLineEdit *TextRatedVolt = nullptr;
    QLineEdit *TextRatedLoadCurr = nullptr;
    QLineEdit *TextRatedChargeCurr = nullptr;

    // Current values: what read, write, restore, export and import work on.
    QComboBox *Combo2 = nullptr;  // battery type
    QComboBox *Combo3 = nullptr;  // charge mode
    QComboBox *Combo4 = nullptr;  // system voltage
    QLineEdit *SetOverVolt = nullptr, *TextLimit = nullptr, *SetEqualizeVolt = nullptr, *SetBoostVolt = nullptr,
              *SetFloatVolt = nullptr, *SetBoostReturnVolt = nullptr, *SetOverDischargeReturnVolt = nullptr,
              *SetLowVoltAlarm = nullptr, *SetOverDischargeVolt = nullptr, *SetDischargeLimitVolt = nullptr;
    QLineEdit *SetChargeCurr = nullptr, *SetEqualizeInterval = nullptr, *SetEqualizeTime = nullptr,
              *SetBoostTime = nullptr, *SetTempComp = nullptr, *SetCapacity = nullptr,
              *SetOverDischargeDelay = nullptr, *SetFullSoc = nullptr, *SetDischargeLimitSoc = nullptr;

    // Reference values: fixed design texts, never changed by code (SetCurrText2 repeats
    // the rated charge current).
    QLineEdit *RefBatteryType = nullptr, *RefOverVolt = nullptr, *Text2 = nullptr, *RefEqualizeVolt = nullptr,
              *RefBoostVolt = nullptr, *RefFloatVolt = nullptr, *RefBoostReturnVolt = nullptr,
              *RefOverDischargeReturnVolt = nullptr, *RefLowVoltAlarm = nullptr, *RefOverDischargeVolt = nullptr,
              *RefDischargeLimitVolt = nullptr;
    QLineEdit *SetCurrText2 = nullptr, *RefSystemVolt = nullptr, *RefChargeMode = nullptr,
              *RefEqualizeInterval = nullptr, *RefEqualizeTime = nullptr, *RefBoostTime = nullptr,
              *RefTempComp = nullptr, *RefCapacity = nullptr, *RefOverDischargeDelay = nullptr,
              *RefFullSoc = nullptr, *RefDischargeLimitSoc = nullptr;

    QPushButton *Command1 = nullptr;  // "读取"
    QPushButton *Command2 = nullptr;  // "设置"
    QPushButton *Command3 = nullptr;  // "恢复默认值"
    QPushButton *Command4 = nullptr;  // "导出设置"
    QPushButton *Command5 = nullptr;  // "导入设置"

    QLineEdit *Text1 = nullptr;  // hidden: the hex text of the last reply
    monitoring::SerialChannel *MSComm1 = nullptr;
    platform::WinTimer *Timer1 = nullptr;  // warning blink of the system voltage, 1 s
    platform::WinTimer *Timer2 = nullptr;  // painter of the locked boxes, 200 ms

    // The file dialog (CommonDialog1): the file the operator chose to save to or open,
    // with the filter given; "" when the operator cancelled. Tests replace it.
    enum class FileDialogKind { Save, Open };
    std::function<QString(FileDialogKind kind, const QString &filter)> CommonDialog1;

    // The reply awaited: 1 rated information, 2 parameter block, 3 write acknowledgement.
    int CommState = 0;
    // Whether a block was read; Set also wants it to be of the station now chosen (see
    // blockReadFrom()).
    bool ReadDone = false;
    // The last accepted parameter block: the source of every byte a write sends back
    // unchanged.
    core::Bytes SavedReply = core::Bytes(kParameterReplyLength, 0);
    std::uint8_t BlinkPhase = 0;

    void ClearAll();
    void Command1Click();  // read
    void Command2Click();  // write
    void Command3Click();  // restore the reference values
    void Command4Click();  // export to a settings file
    void Command5Click();  // import from a settings file

    void ShowRatedInfo(const core::Bytes &reply);
    void ShowControlParameters(const core::Bytes &reply);
    void CheckWriteReply(const core::Bytes &reply);
    // The write frame from the boxes, after lowering the charge current to the rated
    // one, addressed to the controller the block was read from; the reason it cannot
    // be built otherwise.
    ParameterFrameResult BuildControlParameterFrame();

    // The current-value box of a field; nullptr for the lists and unshown fields.
    QLineEdit *box(ParameterField field) const;
    QComboBox *list(ParameterField field) const;

    // The texts of every current-value box and list, by field.
    ParameterTexts currentTexts() const;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct ReadStation {
        QString name;
        int deviceId = 0;
    };

    void buildWindow();
    void setFocusOrder();
    void stationChoice();
    void readParameters();
    bool sendToStation(const QString &station, const char *request);
    void onReply(const core::Bytes &reply);
    void chargeModeChanged();
    void systemVoltageChosen();
    void batteryTypeChanged();
    void setControl(ParameterField field, const QString &text);
    QWidget *control(ParameterField field) const;
    void runLeaveRule(ParameterField field);
    void settleFocusedBox();
    void keepRange(ParameterField field);
    void blinkTick();
    void paintLockedBoxes();
    bool blockReadFrom(const QString &station) const;
    void forgetReadBlock();

    // The device ID the pending request went to: replies from any other address
    // (a neighbour answering late, a wrong-address fault) are not ours.
    std::optional<int> m_askedDeviceId;
    // The station whose block a pending read asks for, and the one SavedReply was read
    // from: a write never sends one station's kept registers to another.
    std::optional<ReadStation> m_pendingRead;
    std::optional<ReadStation> m_savedFrom;
    // The system-voltage code read is none of the list's, and no voltage was chosen
    // since: the write sends the code back as read.
    bool m_systemVoltageAsRead = false;
    // While a read reply fills the dialog: its own selections are no choice.
    bool m_showingRead = false;
    // A request that gets no reply would keep the dialog's port, and with it the bus,
    // from the poller; the port is given back when no reply has come in time.
    QTimer m_replyDeadline;
    // The box whose leaving rule is still due: it has the focus, or lost it to another
    // window or a pop-up, which runs no rule. A button runs it before it acts.
    std::optional<ParameterField> m_ruleDue;
};

}  // namespace lumaro::device
