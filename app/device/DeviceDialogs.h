#pragma once

#include <QDialog>

class QComboBox;

namespace lumaro::device {

// The device dialogs as far as the main window reaches into them today: their station
// pickers, which hold the answering stations, and their ClearAll. Their controller
// commands come with their own windows.

// Parameter editor ("控制参数"). Closing it only hides it.
class FrmControlParameter : public QDialog {
    Q_OBJECT
public:
    explicit FrmControlParameter(QWidget *parent = nullptr);
    QComboBox *Combo1 = nullptr;
    void ClearAll();
};

// Load output mode ("负载输出模式"). Closing it only hides it.
class FrmGeneralGLoadConfiguration : public QDialog {
    Q_OBJECT
public:
    explicit FrmGeneralGLoadConfiguration(QWidget *parent = nullptr);
    QComboBox *Combo1 = nullptr;
    void ClearAll();
};

// Factory operations ("系统设置"). Closing it only hides it.
class FrmFactoryOperation : public QDialog {
    Q_OBJECT
public:
    explicit FrmFactoryOperation(QWidget *parent = nullptr);
    QComboBox *Combo1 = nullptr;
};

// Bus-address scan and device-ID write ("设备ID设置"); really closes.
class FrmDeviceIDSetting : public QDialog {
    Q_OBJECT
public:
    explicit FrmDeviceIDSetting(QWidget *parent = nullptr);
};

}  // namespace lumaro::device
