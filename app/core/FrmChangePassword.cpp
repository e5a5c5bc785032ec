#include "app/core/FrmChangePassword.h"

#include "app/core/MainWindowLink.h"
#include "app/core/Settings.h"
#include "platform/base/CommandButton.h"
#include "platform/base/MessageBox.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace lumaro::core {
namespace {

constexpr int kPasswordLength = 32;

QLineEdit *passwordBox(QWidget *parent)
{
    auto *box = new QLineEdit(parent);
    box->setEchoMode(QLineEdit::Password);
    // Each typed character shows as "*", not as the style's dot.
    box->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    box->setMaxLength(kPasswordLength);
    return box;
}

}  // namespace

FrmChangePassword::FrmChangePassword(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("修改密码"));
    setWindowIcon(MainWindowIcon());
    Text1 = passwordBox(this);
    Text2 = passwordBox(this);
    Text3 = passwordBox(this);
    Label2 = new QLabel(QStringLiteral("旧密码"), this);
    Label1 = new QLabel(QStringLiteral("新密码"), this);
    Label3 = new QLabel(QStringLiteral("确认密码"), this);
    // The built-in password comes from the build setting, so the hint never goes stale.
    Label2->setToolTip(QStringLiteral("初始密码 ") + DefaultAdminPassword());
    Command1 = new platform::CommandButton(QStringLiteral("确定"), this);
    Command2 = new platform::CommandButton(QStringLiteral("取消"), this);
    Command1->setDefault(true);

    auto *grid = new QGridLayout;
    int row = 0;
    for (auto [label, box] : {std::pair{Label2, Text1}, std::pair{Label1, Text2}, std::pair{Label3, Text3}}) {
        label->setBuddy(box);
        grid->addWidget(label, row, 0);
        grid->addWidget(box, row++, 1);
    }
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    setTabOrder(Text1, Text2);
    setTabOrder(Text2, Text3);
    setTabOrder(Text3, Command1);
    setTabOrder(Command1, Command2);
    setMinimumWidth(320);

    connect(Command1, &QPushButton::clicked, this, &FrmChangePassword::Command1Click);
    // Esc and the close box cancel like the button: nothing is written.
    connect(Command2, &QPushButton::clicked, this, &QDialog::reject);
}

void FrmChangePassword::say(const QString &text)
{
    platform::showMessage(text, platform::MessageButtons::Ok, platform::MessageIcon::None, this);
}

void FrmChangePassword::Command1Click()
{
    // Compared with what the settings file holds now, as typed (case and blanks count).
    if (!CheckAdminPassword(Text1->text())) {
        say(QStringLiteral("错误密码"));
        return;
    }
    const QString password = Text2->text();
    if (password != Text3->text()) {
        say(QStringLiteral("新密码和确认密码不匹配"));
        return;
    }
    // An empty password would bring back the built-in one and the automatic login.
    if (password.isEmpty()) {
        say(QStringLiteral("新密码不能为空！"));
        return;
    }
    // The settings file drops blanks at both ends of a value: stored, such a password
    // could never be typed again.
    if (password.trimmed() != password) {
        say(QStringLiteral("新密码的开头和结尾不能是空格！"));
        return;
    }
    if (!StoreAdminPassword(password)) {
        say(QStringLiteral("密码更改失败：设置文件无法写入，原密码仍然有效。"));
        return;
    }
    say(QStringLiteral("密码更改成功！"));
    accept();
}

}  // namespace lumaro::core
