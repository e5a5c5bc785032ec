#pragma once

#include "platform/base/WinTimer.h"

#include <QDialog>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace lumaro::core {

// The login window: one of the two fixed users, the administrator with the password in
// force. While the built-in default password is in force it logs the administrator in
// by itself after five seconds, unless the operator touches the user list or clicks
// into the password box.
class Login : public QDialog {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> showMainWindow;  // shows (creating when needed) the main window
        std::function<void()> endProgram;      // Cancel before the main window has loaded
    };

    explicit Login(Actions actions, QWidget *parent = nullptr);

    QComboBox *Combo1 = nullptr;
    QLineEdit *Text1 = nullptr;
    QPushButton *Command1 = nullptr;
    QPushButton *Command2 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    platform::WinTimer *Timer1 = nullptr;

    void Command1Click();
    void Command2Click();

    // Esc and the close box act as Cancel.
    void reject() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void loadSteps();
    void logIn();
    void timer1Tick();

    Actions m_actions;
};

}  // namespace lumaro::core
