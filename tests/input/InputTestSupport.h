#pragma once

#include "platform/control/host/HostForm.h"

#include "ComTestSupport.h"

#include <QLineEdit>
#include <memory>

namespace lumaro::test {

// A shown, active host form with the input-control libraries registered in a registry
// of its own; controls are created by program identifier and driven by name.
class InputRig {
public:
    InputRig();
    ~InputRig();

    control::HostForm &form() { return *m_form; }
    control::SitedControl *add(const QString &progId, const QString &name, const QRect &twips = QRect(240, 240, 1800, 285));
    com::Dispatch &dispatch(const QString &name) { return *m_form->control(name)->dispatch; }
    QWidget *widget(const QString &name) { return m_form->control(name)->widget; }
    // The inner text box of a one-line control.
    QLineEdit *box(const QString &name);
    // The inner box of either control, and the text it shows (line feeds in a memo).
    QWidget *anyBox(const QString &name);
    QString shown(const QString &name);
    // The names of the change notifications logged since the last call.
    QStringList takeNotifications();

private:
    TempRegistry m_registry;
    std::unique_ptr<control::HostForm> m_form;
};

QString inputLibrary(const QString &file);

// The window system's request to close a window (its close button, Alt+F4), as the
// window receives it: a spontaneous close event. True when the window accepted it.
// (A close by program, QWidget::close, arrives as an ordinary event.)
bool windowSystemAsksToClose(QWidget &window);

}  // namespace lumaro::test
