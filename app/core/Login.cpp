/*
 * Shows the login dialog for the two fixed users and logs one of them in, either from the buttons
 * or by itself. The constructor builds and wires the widgets, then loadSteps picks the
 * administrator. If the default password is in force, it also fills that password in and starts
 * Timer1. Picking a user, clicking into the password box, either button and the tick itself all
 * stop Timer1. A successful login hides the dialog, records CurrentUser, runs showMainWindow and
 * closes. Cancel ends the program while LoggedInFlag is empty, and otherwise only hides the
 * dialog.
 */
#include "app/core/Login.h"

#include "app/core/CoreState.h"
#include "app/core/Settings.h"
#include "platform/base/CommandButton.h"
#include "platform/base/MessageBox.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace lumaro::core {

Login::Login(Actions actions, QWidget *parent) : QDialog(parent), m_actions(std::move(actions))
{
    setWindowTitle(QStringLiteral("登录"));
    // Because of this attribute, the close() in logIn deletes the dialog. Cancel after a login
    // only hides it, so the same object and its boxes live on.
    setAttribute(Qt::WA_DeleteOnClose);

    Label1 = new QLabel(QStringLiteral("用户"), this);
    Combo1 = new QComboBox(this);
    Combo1->addItems({kAdministrator, kGuest});
    Label2 = new QLabel(QStringLiteral("密码"), this);
    Text1 = new QLineEdit(this);
    Text1->setEchoMode(QLineEdit::Password);
    Text1->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));  // '*'
    Command1 = new platform::CommandButton(QStringLiteral("登录"), this);
    Command2 = new platform::CommandButton(QStringLiteral("取消"), this);
    Command1->setDefault(true);
    // Only loadSteps ever enables this timer, so the automatic login can start only at
    // construction.
    Timer1 = new platform::WinTimer(this, 5000);

    auto *grid = new QGridLayout;
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(Combo1, 0, 1);
    grid->addWidget(Label2, 1, 0);
    grid->addWidget(Text1, 1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    setTabOrder(Combo1, Text1);
    setTabOrder(Text1, Command1);
    setTabOrder(Command1, Command2);

    // activated fires even when the operator picks the item already shown. currentIndexChanged
    // also catches changes made from the keyboard, so any touch of the user list stops the
    // automatic login.
    connect(Combo1, &QComboBox::activated, this, [this] { Timer1->setEnabled(false); });
    connect(Combo1, &QComboBox::currentIndexChanged, this, [this] { Timer1->setEnabled(false); });
    Text1->installEventFilter(this);
    connect(Command1, &QPushButton::clicked, this, &Login::Command1Click);
    connect(Command2, &QPushButton::clicked, this, &Login::Command2Click);
    connect(Timer1, &platform::WinTimer::tick, this, &Login::timer1Tick);

    loadSteps();
}

void Login::loadSteps()
{
    // Signals are blocked so that this selection does not reach the lambdas connected above.
    Combo1->blockSignals(true);
    Combo1->setCurrentText(kAdministrator);
    Combo1->blockSignals(false);
    const QString fallback = DefaultAdminPassword();
    // The default is filled in only when it is the password in force. Otherwise the box stays
    // empty and no automatic login is armed.
    if (CheckAdminPassword(fallback)) {
        Text1->setText(fallback);
        Timer1->setEnabled(true);
    }
}

bool Login::eventFilter(QObject *watched, QEvent *event)
{
    // Only a click into the password box stops the automatic login; typing does not.
    if (watched == Text1 && event->type() == QEvent::MouseButtonPress)
        Timer1->setEnabled(false);
    return QDialog::eventFilter(watched, event);
}

void Login::logIn()
{
    hide();
    // This is set before the main window is shown, so whatever that action reads already holds the
    // new user.
    CurrentUser = Combo1->currentText();
    if (m_actions.showMainWindow)
        m_actions.showMainWindow();
    // Created anew the next time a login is needed.
    done(QDialog::Accepted);
    // done() has already set the Accepted result. With WA_DeleteOnClose, this close also deletes
    // the dialog.
    close();
}

void Login::Command1Click()
{
    // The timer stops first, so no tick can log in a second time while a message box is open.
    Timer1->setEnabled(false);
    const QString user = Combo1->currentText();
    if (user == kGuest) {
        logIn();
        return;
    }
    if (user != kAdministrator) {
        platform::showMessage(QStringLiteral("请选择登陆用户名！"), platform::MessageButtons::Ok,
                              platform::MessageIcon::None, this);
        return;
    }
    const QString typed = Text1->text();
    if (CheckAdminPassword(typed)) {
        // A password kept in the clear by an older installation is replaced by its hash.
        if (StoredAdminPasswordIsLegacy())
            StoreAdminPassword(typed);
        logIn();
        return;
    }
    // An empty box gets the first message and any other wrong text gets the second. The dialog
    // stays open for another try.
    platform::showMessage(typed.isEmpty() ? QStringLiteral("密码不能为空！")
                                          : QStringLiteral("密码错误，请重新输入！"),
                          platform::MessageButtons::Ok, platform::MessageIcon::None, this);
}

void Login::Command2Click()
{
    Timer1->setEnabled(false);
    // With LoggedInFlag empty, Cancel ends the program through endProgram. Otherwise it only hides
    // the dialog and leaves a Rejected result.
    if (LoggedInFlag.isEmpty()) {
        hide();
        if (m_actions.endProgram)
            m_actions.endProgram();
        return;
    }
    // The main window goes on with the user it had; the window keeps its boxes.
    hide();
    setResult(QDialog::Rejected);
}

void Login::reject()
{
    // Esc and the close box thus never reach QDialog::reject, which would close the dialog.
    Command2Click();
}

void Login::timer1Tick()
{
    Timer1->setEnabled(false);
    const QString user = Combo1->currentText();
    // The user and the default password are checked again at the tick. If neither test passes, the
    // dialog simply stays open with the timer off.
    if (user == kGuest || (user == kAdministrator && CheckAdminPassword(DefaultAdminPassword())))
        logIn();
}

}  // namespace lumaro::core
