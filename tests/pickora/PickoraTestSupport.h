#pragma once

#include "platform/control/host/HostForm.h"

#include "ComTestSupport.h"

#include <QLineEdit>
#include <memory>

namespace lumaro::test {

// A shown, active host form with Pickora.ocx registered in a registry of its own;
// controls are created by program identifier and driven by name.
class PickoraRig {
public:
    PickoraRig();
    ~PickoraRig();

    control::HostForm &form() { return *m_form; }
    control::SitedControl *add(const QString &name, const QRect &twips = QRect(240, 240, 1800, 285));
    com::Dispatch &dispatch(const QString &name) { return *m_form->control(name)->dispatch; }
    QWidget *widget(const QString &name) { return m_form->control(name)->widget; }
    QLineEdit *box(const QString &name);
    // The names of the change notifications logged since the last call.
    QStringList takeNotifications();
    // The events logged since the last call ("Change", "ItemSelect(k1)").
    QStringList takeEvents();

private:
    TempRegistry m_registry;
    std::unique_ptr<control::HostForm> m_form;
};

// A call that must fail with a run-time error number.
int errorOf(const com::DispatchResult &r);

}  // namespace lumaro::test

namespace lumaro::input {
class ChoosaList;
}

namespace lumaro::test {

// A ChoosaList of this process on a shown, active window, driven by name through the
// library's type library; its change notifications and events are logged.
class ListRig {
public:
    ListRig();
    ~ListRig();

    input::ChoosaList &list() { return *m_list; }
    com::Dispatch &d() { return *m_dispatch; }
    QWidget &window() { return *m_window; }
    // A second control of the window that can take the focus.
    QLineEdit &other() { return *m_other; }
    QStringList takeNotifications();
    // "Change", "ItemSelect(k1)", ...
    QStringList takeEvents();
    // Gives the control the focus, or moves it to the other control.
    void focusList();
    void focusOther();

private:
    std::unique_ptr<QWidget> m_window;
    input::ChoosaList *m_list;
    QLineEdit *m_other;
    std::unique_ptr<com::Dispatch> m_dispatch;
    QStringList m_notifications;
    QStringList m_events;
};

// The class information of ChoosaList from the library's type library.
com::ClassInfo choosaListClass();

QVariant objectArg(QObject *o);

}  // namespace lumaro::test
