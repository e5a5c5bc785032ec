#pragma once

#include <QDialog>

class QLabel;

namespace lumaro::core {

// A print preview window that was laid out and never wired: an empty picture filling
// the window; no menu item reaches it.
class FrmPrintPreview : public QDialog {
    Q_OBJECT
public:
    explicit FrmPrintPreview(QWidget *parent = nullptr);

    QLabel *Picture1 = nullptr;
};

}  // namespace lumaro::core
