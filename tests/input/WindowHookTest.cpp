/*
 * Tests the process-wide WindowHook. Once a drop control is registered and a host window is
 * hooked, events on that window ask the control to collapse, and an injected clock limits its time
 * check to at most once a second. Host builds a shown window with a DropControl and another button
 * and stubs the clock. Its destructor unhooks and clears the clock, so each case starts from an
 * empty hook. The tests cover which events get through, when the hook stays, and that destroying
 * the window or the control leaves nothing hooked.
 */
#include "InputTestSupport.h"

#include "controls/input/common/WindowHook.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

using lumaro::input::WindowHook;
using lumaro::test::windowSystemAsksToClose;

namespace {

// A control as the hook sees it: the two methods it calls by name. One that declines
// (the pointer rests over it) leaves the hook in place, as the drop-down controls do.
class DropControl : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    Q_INVOKABLE void ColapseList()
    {
        ++collapses;
        if (!pointerOver)
            WindowHook::instance().UnhookWindow();
    }
    Q_INVOKABLE void Timer1_Timer() { ++timeChecks; }

    // Set before open to make ColapseList decline, which keeps the hook in place.
    bool pointerOver = false;
    int collapses = 0;
    int timeChecks = 0;
};

// Counts the presses that reach the form, to show whether the hook swallowed them.
class Counting : public QWidget {
public:
    using QWidget::QWidget;
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        ++presses;
        QWidget::mousePressEvent(event);
    }
};

// The same count for a second control on the form.
class CountingButton : public QPushButton {
public:
    using QPushButton::QPushButton;
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        ++presses;
        QPushButton::mousePressEvent(event);
    }
};

struct Host {
    Host()
    {
        window.resize(300, 200);
        control->setGeometry(10, 10, 100, 20);
        other->setGeometry(10, 60, 100, 30);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        // The hook reads time through this lambda, so a test moves time by assigning now.
        WindowHook::instance().setClock([this] { return now; });
    }
    ~Host()
    {
        // The hook is a singleton that outlives each Host. Unhooking and dropping the clock keep
        // one case from leaking into the next, and the lambda would otherwise refer to a destroyed
        // Host.
        WindowHook::instance().UnhookWindow();
        WindowHook::instance().setClock({});
    }
    void open()
    {
        WindowHook &hook = WindowHook::instance();
        hook.RegisterDropControl(control);
        hook.HookWindow(&window);
    }

    double now = 0.5;
    Counting window;
    DropControl *control = new DropControl(&window);
    CountingButton *other = new CountingButton(QStringLiteral("OK"), &window);
};

enum class Action { LeftPressOnForm, RightPressOnForm, PressOnAnotherControl, CloseBySystem, CloseByProgram, Deactivate };

struct HookCase {
    Action action;
    bool pointerOver;
    int collapsesAsked;
    bool reachesTarget;  // the press reached its widget / the window closed
    bool stillHooked;
};

}  // namespace

TEST(WindowHook, EventsOfTheHostWindowAskTheControlToCollapse)
{
    // Left presses on the form and system closes are swallowed. Right presses, presses on another
    // control, program closes and deactivation reach their target. pointerOver decides only
    // whether the hook survives, and the collapse count.
    const HookCase cases[] = {
        {Action::LeftPressOnForm, false, 1, false, false},
        {Action::LeftPressOnForm, true, 1, false, true},
        {Action::RightPressOnForm, false, 1, true, false},
        {Action::PressOnAnotherControl, false, 1, true, false},
        {Action::PressOnAnotherControl, true, 1, true, true},
        {Action::CloseBySystem, false, 1, false, false},
        {Action::CloseBySystem, true, 1, false, true},
        // Closed by program: the close goes through; the window's deactivation (and its
        // activation change) as it goes asks the control to collapse.
        {Action::CloseByProgram, false, 1, true, false},
        {Action::CloseByProgram, true, 2, true, true},
        {Action::Deactivate, false, 1, true, false},
        {Action::Deactivate, true, 1, true, true},
    };
    for (const HookCase &c : cases) {
        // The index of the case, printed with each failure.
        const int row = int(&c - cases);
        Host host;
        host.control->pointerOver = c.pointerOver;
        host.open();
        bool reached = false;
        switch (c.action) {
        case Action::LeftPressOnForm:
        case Action::RightPressOnForm:
            // (250, 150) lies inside the 300 by 200 window and clear of both the control and the
            // button.
            QTest::mousePress(&host.window, c.action == Action::LeftPressOnForm ? Qt::LeftButton : Qt::RightButton,
                              Qt::NoModifier, QPoint(250, 150));
            reached = host.window.presses == 1;
            break;
        case Action::PressOnAnotherControl:
            QTest::mousePress(host.other, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
            reached = host.other->presses == 1;
            break;
        case Action::CloseBySystem:
            reached = windowSystemAsksToClose(host.window);
            break;
        case Action::CloseByProgram:
            reached = host.window.close() && !host.window.isVisible();
            break;
        case Action::Deactivate: {
            // Sent directly, so the case needs no real change of focus from the window system.
            QEvent deactivate(QEvent::WindowDeactivate);
            QApplication::sendEvent(&host.window, &deactivate);
            reached = true;
            break;
        }
        }
        EXPECT_EQ(host.control->collapses, c.collapsesAsked) << row;
        EXPECT_EQ(reached, c.reachesTarget) << row;
        EXPECT_EQ(WindowHook::instance().isHooked(), c.stillHooked) << row;
    }
}

TEST(WindowHook, TimeCheckAtMostOnceASecond)
{
    Host host;
    host.control->pointerOver = true;
    host.open();
    const struct {
        double clock;
        int timeChecks;
    } steps[] = {{0.9, 0}, {1.6, 1}, {2.0, 1}, {2.6, 1}, {2.7, 2}, {0.2, 3}, {0.5, 3}};
    for (const auto &s : steps) {
        host.now = s.clock;
        QEvent any(QEvent::UpdateRequest);
        QApplication::sendEvent(&host.window, &any);
        EXPECT_EQ(host.control->timeChecks, s.timeChecks) << s.clock;
    }
    // lastTimerCall keeps the clock value of the latest check, here the backward step.
    EXPECT_DOUBLE_EQ(WindowHook::instance().lastTimerCall(), 0.2);
    // Events of other windows do not count.
    host.now = 5;
    QWidget elsewhere;
    QEvent any(QEvent::UpdateRequest);
    // 5 is well over a second after 0.2, so only the filter on the hooked window keeps this event
    // from counting.
    QApplication::sendEvent(&elsewhere, &any);
    EXPECT_EQ(host.control->timeChecks, 3);
}

TEST(WindowHook, ASecondHookIsIgnoredAndNothingDanglesWhenWindowOrControlGoes)
{
    WindowHook &hook = WindowHook::instance();
    {
        Host host;
        host.open();
        QWidget second;
        hook.HookWindow(&second);
        EXPECT_EQ(hook.hookedWindow(), &host.window);
        // Unhooking without a hook releases the registration only.
        hook.UnhookWindow();
        hook.RegisterDropControl(host.control);
        hook.UnhookWindow();
        EXPECT_FALSE(hook.isHooked());
        EXPECT_EQ(hook.dropControl(), nullptr);
    }
    {
        auto window = std::make_unique<QWidget>();
        auto *control = new DropControl(window.get());
        hook.RegisterDropControl(control);
        hook.HookWindow(window.get());
        // Destroying the window also deletes the control as its child. The hook must drop both
        // without any unhook call.
        window.reset();
        EXPECT_FALSE(hook.isHooked());
        EXPECT_EQ(hook.dropControl(), nullptr);
        QWidget next;
        next.show();
        QTest::mousePress(&next, Qt::LeftButton);  // no filter left behind
    }
    {
        Host host;
        host.open();
        // Deleting only the registered control ends the hook too, and a later press on the window
        // reaches it.
        delete host.control;
        host.control = nullptr;
        EXPECT_FALSE(hook.isHooked());
        QTest::mousePress(&host.window, Qt::LeftButton);
        EXPECT_EQ(host.window.presses, 1);
    }
}

#include "WindowHookTest.moc"
