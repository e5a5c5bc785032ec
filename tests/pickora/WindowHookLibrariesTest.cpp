#include "PickoraTestSupport.h"

#include "controls/input/common/WindowHook.h"

#include <QCalendarWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace lumaro;
using namespace lumaro::test;

namespace {

// A drop-down control of this process that counts what the hook asks of it.
class Probe : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    Q_INVOKABLE void ColapseList() { ++collapses; }
    Q_INVOKABLE void Timer1_Timer() {}
    int collapses = 0;
};

// Entrix.ocx carries its own hook; this process's copy (the one Pickora's code is
// built with here) is the second library hooking the same host window.
struct TwoLibraries {
    TwoLibraries()
    {
        const ToolRun run = regsvr32({"/s", binFile("Entrix.ocx")});
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        form.resize(640, 400);
        QString error;
        EXPECT_TRUE(form.addControl("Entrix.Entrix", "Entrix1", QRect(240, 240, 2400, 285), &error))
            << error.toStdString();
        probe = new Probe(&form);
        probe->setGeometry(20, 300, 40, 20);
        form.show();
        form.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
        entrix().put(u"AllowedKey", 9);
        QWidget *control = form.control("Entrix1")->widget;
        control->findChild<QLineEdit *>("TextBox")->setFocus(Qt::TabFocusReason);
        QCursor::setPos(form.mapToGlobal(QPoint(600, 380)));
    }
    ~TwoLibraries() { input::WindowHook::instance().UnhookWindow(); }
    com::Dispatch &entrix() { return *form.control("Entrix1")->dispatch; }
    bool calendarShown()
    {
        auto *c = form.control("Entrix1")->widget->findChild<QCalendarWidget *>("MonthView1");
        return c && c->isVisible();
    }
    void hookHere()
    {
        input::WindowHook &hook = input::WindowHook::instance();
        hook.RegisterDropControl(probe);
        hook.HookWindow(&form);
    }
    void pressOnForm() { QTest::mousePress(&form, Qt::LeftButton, Qt::NoModifier, QPoint(500, 350)); }

    TempRegistry registry;
    control::HostForm form;
    Probe *probe;
};

}  // namespace

TEST(WindowHookLibraries, TwoLibrariesHookingOneWindowEachRemoveOnlyTheirOwnFilter)
{
    {
        // Entrix first, this library second; this one lets go first.
        TwoLibraries t;
        ASSERT_TRUE(t.entrix().call(u"Expanded").ok());
        ASSERT_TRUE(t.calendarShown());
        t.hookHere();
        input::WindowHook::instance().UnhookWindow();
        EXPECT_FALSE(input::WindowHook::instance().isHooked());
        t.pressOnForm();  // Entrix's hook still works: the calendar closes
        EXPECT_FALSE(t.calendarShown());
        EXPECT_EQ(t.probe->collapses, 0);
    }
    {
        // This library first, Entrix second; Entrix lets go first.
        TwoLibraries t;
        t.hookHere();
        ASSERT_TRUE(t.entrix().call(u"Expanded").ok());
        ASSERT_TRUE(t.calendarShown());
        // The hook installed last sees the press first and swallows it, as the last
        // link of a chain of replaced window procedures does.
        t.pressOnForm();
        EXPECT_FALSE(t.calendarShown());
        EXPECT_EQ(t.probe->collapses, 0);
        EXPECT_TRUE(input::WindowHook::instance().isHooked());
        t.pressOnForm();  // Entrix has let go; this library's hook still asks
        EXPECT_EQ(t.probe->collapses, 1);
        ASSERT_TRUE(t.entrix().call(u"Expanded").ok());  // and Entrix can hook again
        EXPECT_TRUE(t.calendarShown());
        input::WindowHook::instance().UnhookWindow();
        t.pressOnForm();
        EXPECT_FALSE(t.calendarShown());
        EXPECT_EQ(t.probe->collapses, 1);
    }
}

#include "WindowHookLibrariesTest.moc"
