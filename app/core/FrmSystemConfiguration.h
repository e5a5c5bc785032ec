#pragma once

#include <QDialog>

namespace lumaro::core {

// A system settings window that was laid out and never wired: its controls do nothing
// and no menu item reaches it.
class FrmSystemConfiguration : public QDialog {
    Q_OBJECT
public:
    explicit FrmSystemConfiguration(QWidget *parent = nullptr);
};

}  // namespace lumaro::core
