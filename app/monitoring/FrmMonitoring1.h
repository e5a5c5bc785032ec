#pragma once

#include <QWidget>

class QComboBox;
class QPushButton;

namespace lumaro::monitoring {

// The daily page of one station. Closing it only hides it.
class FrmMonitoring1 : public QWidget {
    Q_OBJECT
public:
    explicit FrmMonitoring1(QWidget *parent = nullptr);

    QComboBox *Combo1 = nullptr;
    QPushButton *Command2 = nullptr;  // start
    QPushButton *Command9 = nullptr;  // stop

    void ClearAll();
    void Command9Click();

protected:
    void closeEvent(QCloseEvent *event) override;
};

}  // namespace lumaro::monitoring
