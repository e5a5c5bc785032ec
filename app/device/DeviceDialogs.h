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

}  // namespace lumaro::device
