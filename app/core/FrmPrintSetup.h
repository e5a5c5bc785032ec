#pragma once

#include <QDialog>

namespace lumaro::core {

// A print settings window that was laid out and never wired: its controls do nothing
// and no menu item reaches it.
class FrmPrintSetup : public QDialog {
    Q_OBJECT
public:
    explicit FrmPrintSetup(QWidget *parent = nullptr);
};

}  // namespace lumaro::core
