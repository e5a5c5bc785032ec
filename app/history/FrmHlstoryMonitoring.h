#pragma once

#include <QWidget>

class QComboBox;
class QLineEdit;

namespace lumaro::history {

// The history viewer: picks an answering station and shows its identification.
// Closing it only hides it.
class FrmHlstoryMonitoring : public QWidget {
    Q_OBJECT
public:
    explicit FrmHlstoryMonitoring(QWidget *parent = nullptr);

    QComboBox *Combo1 = nullptr;  // station picker
    QLineEdit *TextDeviceId = nullptr;
    QLineEdit *TextModel = nullptr;
    QLineEdit *TextVersion = nullptr;
    QLineEdit *TextSerial = nullptr;

    // Empties the identification boxes and nothing else.
    void ClearAll();

protected:
    void closeEvent(QCloseEvent *event) override;
};

}  // namespace lumaro::history
