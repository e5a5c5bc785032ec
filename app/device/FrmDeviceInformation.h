#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;

namespace lumaro::device {

// A device information window that was laid out and never wired: it sends nothing and
// no menu item reaches it.
class FrmDeviceInformation : public QDialog {
    Q_OBJECT
public:
    explicit FrmDeviceInformation(QWidget *parent = nullptr);

    QComboBox *Combo1 = nullptr;  // station list
    QLineEdit *TextDeviceId = nullptr;
};

}  // namespace lumaro::device
