#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;

namespace lumaro::device {

// A controller clock window that was laid out and never wired: it shows the local
// time of its opening, sends nothing, and no menu item reaches it.
class FrmRealTimeClock : public QDialog {
    Q_OBJECT
public:
    explicit FrmRealTimeClock(QWidget *parent = nullptr);

    QComboBox *Combo1 = nullptr;  // station list
    QLineEdit *TextDeviceId = nullptr;
    QLineEdit *TextDeviceTime = nullptr;
    QLineEdit *TextLocalTime = nullptr;
};

}  // namespace lumaro::device
