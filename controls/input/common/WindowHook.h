#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

// The window hook of the drop-down controls: while a drop-down is open, the host window
// the control sits in is watched so that work elsewhere in it closes the drop-down.
// An event filter on the application, which sees the events of the window and of its
// widgets first, stands in for a replaced window procedure. The registered control is asked by name, through its meta-object, to
// "ColapseList" (collapse unless the pointer is over it) and, at most once a second
// while the window receives events, to "Timer1_Timer" (collapse when it has moved).
//
// One hook per library and user-interface thread: each control library links its own
// copy, so two libraries hooking one window each install and remove only their own
// filter, in either order.
namespace lumaro::input {

class WindowHook : public QObject {
    Q_OBJECT
public:
    // The hook of this library on the calling thread.
    static WindowHook &instance();

    // The control asked to collapse from now on (a previous one is forgotten).
    void RegisterDropControl(QObject *control);
    // Calls the registered control's "ColapseList".
    void CollapseDropControl();
    // Watches the window unless one is already hooked (the request is then ignored,
    // also for another window).
    void HookWindow(QWidget *window);
    // Stops watching, when a window is hooked, and forgets the registered control.
    void UnhookWindow();

    bool isHooked() const { return m_hooked; }
    QWidget *hookedWindow() const { return m_window; }
    QObject *dropControl() const { return m_control; }

    // The clock of the time check, in seconds; a monotonic one unless a test sets its own.
    using Clock = std::function<double()>;
    void setClock(Clock clock);
    // The clock value of the last time check that passed; 0 at start.
    double lastTimerCall() const { return m_lastTimerCall; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit WindowHook(QObject *parent);
    bool hookedWindowEvent(QEvent *event);
    bool applicationPress(QObject *watched, QEvent *event);
    bool isFormArea(const QWidget *widget) const;
    void callByName(const char *method);
    void timeCheck();
    void windowGone();

    QPointer<QWidget> m_window;
    QPointer<QObject> m_control;
    bool m_hooked = false;
    double m_lastTimerCall = 0;
    Clock m_clock;
    QMetaObject::Connection m_windowGone;
    QMetaObject::Connection m_controlGone;
};

}  // namespace lumaro::input
