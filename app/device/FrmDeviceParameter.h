#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;

namespace lumaro::device {

// A device settings window that was laid out and never wired: it sends nothing and no
// menu item reaches it.
class FrmDeviceParameter : public QDialog {
    Q_OBJECT
public:
    explicit FrmDeviceParameter(QWidget *parent = nullptr);

    QComboBox *Combo1 = nullptr;  // station list
    QLineEdit *TextDeviceId = nullptr;
    QLineEdit *TextBackLight = nullptr;
    QLineEdit *TextDeviceOverTemp = nullptr;
    QLineEdit *TextDeviceRecoveryTemp = nullptr;
    QLineEdit *TextBattOverHighTemp = nullptr;
    QLineEdit *TextBattOverLowTemp = nullptr;
};

}  // namespace lumaro::device
