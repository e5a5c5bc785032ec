#pragma once

#include "app/core/FrameCodec.h"

#include <QWidget>

class QComboBox;
class QPushButton;

namespace lumaro::monitoring {

// The live page of one station. It counts as monitoring while its Start button
// (Command2) is disabled. Closing it only hides it.
class FrmRealTimeMonitoring : public QWidget {
    Q_OBJECT
public:
    explicit FrmRealTimeMonitoring(QWidget *parent = nullptr);

    QComboBox *Combo1 = nullptr;       // station picker
    QPushButton *Command2 = nullptr;   // "开始监控"
    QPushButton *Command9 = nullptr;   // "停止监控"

    bool isMonitoring() const;
    void ClearAll();
    void Command2Click();
    void Command9Click();
    // A live-data block (73 bytes) and a load-mode register reply (5 bytes) of the
    // monitored station, handed over by the poller.
    void readDatasA2(const core::Bytes &reply);
    void readDatasA3(const core::Bytes &reply);

protected:
    void closeEvent(QCloseEvent *event) override;
};

}  // namespace lumaro::monitoring
