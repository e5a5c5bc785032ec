#include "controls/input/common/WindowHook.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QThread>
#include <cmath>

namespace lumaro::input {

namespace {

double monotonicSeconds()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return double(clock.nsecsElapsed()) / 1e9;
}

}  // namespace

WindowHook &WindowHook::instance()
{
    thread_local QPointer<WindowHook> hook;
    if (!hook) {
        // The hook of the user-interface thread lives as long as the application.
        QCoreApplication *app = QCoreApplication::instance();
        const bool mainThread = app && app->thread() == QThread::currentThread();
        hook = new WindowHook(mainThread ? app : nullptr);
    }
    return *hook;
}

WindowHook::WindowHook(QObject *parent) : QObject(parent), m_clock(monotonicSeconds) {}

void WindowHook::RegisterDropControl(QObject *control)
{
    disconnect(m_controlGone);
    m_control = control;
    // A control that goes away while registered leaves nothing for the hook to serve.
    if (control)
        m_controlGone = connect(control, &QObject::destroyed, this, [this] { UnhookWindow(); });
}

void WindowHook::CollapseDropControl()
{
    callByName("ColapseList");
}

void WindowHook::HookWindow(QWidget *window)
{
    if (m_hooked || !window)
        return;
    m_hooked = true;
    m_window = window;
    // The application's filter sees every event of the window and of its widgets first.
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(this);
    m_windowGone = connect(window, &QObject::destroyed, this, [this] { windowGone(); });
}

void WindowHook::UnhookWindow()
{
    if (m_hooked) {
        m_hooked = false;
        disconnect(m_windowGone);
        if (QCoreApplication *app = QCoreApplication::instance())
            app->removeEventFilter(this);
        m_window = nullptr;
    }
    disconnect(m_controlGone);
    m_control = nullptr;
}

void WindowHook::windowGone()
{
    m_window = nullptr;
    UnhookWindow();
}

void WindowHook::setClock(Clock clock)
{
    m_clock = clock ? std::move(clock) : Clock(monotonicSeconds);
}

void WindowHook::callByName(const char *method)
{
    if (QObject *control = m_control)
        QMetaObject::invokeMethod(control, method, Qt::DirectConnection);
}

void WindowHook::timeCheck()
{
    // The absolute difference also copes with a clock that a test sets back.
    if (std::abs(m_clock() - m_lastTimerCall) <= 1.0)
        return;
    callByName("Timer1_Timer");
    m_lastTimerCall = m_clock();
}

bool WindowHook::isFormArea(const QWidget *widget) const
{
    // The window itself and the containers that hold the control: no control of their own.
    if (widget == m_window)
        return true;
    const auto *control = qobject_cast<const QWidget *>(m_control.data());
    return control && widget->isAncestorOf(control);
}

bool WindowHook::applicationPress(QObject *watched, QEvent *event)
{
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || !m_window || widget->window() != m_window)
        return false;
    const bool swallow = isFormArea(widget) && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton;
    CollapseDropControl();
    timeCheck();
    return swallow;
}

bool WindowHook::hookedWindowEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Close:
        // The window system's close request (close button, Alt+F4, the window menu) reaches
        // the window as a spontaneous event and only asks the drop-down to collapse. A close
        // by program (QWidget::close) arrives as an ordinary event and goes through.
        if (event->spontaneous()) {
            CollapseDropControl();
            timeCheck();
            event->ignore();
            return true;
        }
        break;
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
    case QEvent::ActivationChange:
        CollapseDropControl();
        break;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::WindowStateChange:
        // The window manager's moves, resizes, minimising and maximising have already
        // happened when Qt reports them; they can only ask.
        if (event->spontaneous())
            CollapseDropControl();
        break;
    default:
        break;
    }
    timeCheck();
    return false;
}

bool WindowHook::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_hooked)
        return false;
    if (event->type() == QEvent::MouseButtonPress)
        return applicationPress(watched, event);
    if (!m_window)
        return false;
    if (watched == m_window.data())
        return hookedWindowEvent(event);
    return false;
}

}  // namespace lumaro::input
