#pragma once

#include "platform/base/WinTimer.h"

#include <QDialog>
#include <functional>

class QComboBox;
class QListWidget;
class QPushButton;

namespace lumaro::core {

// Opens port number n with the settings requests use and closes it again: true when
// the port exists and no one holds it.
bool ProbeSerialPort(int portNumber);

// The port list dialog: finds which of COM1..COM100 open on this PC, keeps the list of
// port entries ("COM1,9600") in section "COMS" of the settings file.
class FrmPortConfiguration : public QDialog {
    Q_OBJECT
public:
    // Tells whether port number n can be opened (and closes it again).
    using PortProbe = std::function<bool(int)>;

    explicit FrmPortConfiguration(PortProbe probe, QWidget *parent = nullptr);
    ~FrmPortConfiguration() override;

    bool changed = false;  // set by OK only
    int MatchIndex = -1;

    QComboBox *Combo1 = nullptr;  // port
    QComboBox *Combo2 = nullptr;  // baud rate
    QComboBox *Combo3 = nullptr;  // data bits (fixed)
    QComboBox *Combo4 = nullptr;  // stop bits (fixed)
    QComboBox *Combo5 = nullptr;  // parity (fixed)
    QListWidget *List1 = nullptr;
    QPushButton *Command1 = nullptr;  // "添加" / "更新"
    QPushButton *Command2 = nullptr;  // "删除"
    QPushButton *Command3 = nullptr;  // "确定"
    QPushButton *Command4 = nullptr;  // "取消"
    platform::WinTimer *Timer1 = nullptr;

    void EnumeratePorts();
    void Command1Click();
    void Command2Click();
    void Command3Click();
    void Command4Click();

    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void loadSteps();
    void evaluateMatch();
    QStringList entries() const;
    void resumePoller();

    PortProbe m_probe;
};

}  // namespace lumaro::core
