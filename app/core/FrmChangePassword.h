#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace lumaro::core {

// The administrator changes the password in force: the old one, the new one twice.
// The new password is stored as a salted hash and counts at once for the next login
// and the next change.
class FrmChangePassword : public QDialog {
    Q_OBJECT
public:
    explicit FrmChangePassword(QWidget *parent = nullptr);

    QLineEdit *Text1 = nullptr;  // old password
    QLineEdit *Text2 = nullptr;  // new password
    QLineEdit *Text3 = nullptr;  // new password again
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    QPushButton *Command1 = nullptr;  // "确定"
    QPushButton *Command2 = nullptr;  // "取消"

    void Command1Click();

private:
    void say(const QString &text);
};

}  // namespace lumaro::core
