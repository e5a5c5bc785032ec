/*
 * Tests that drive the poller window on its real timers, made twenty times faster, through a fake
 * main window that counts each setStationEnabled call and can throw from it. Each test gets a
 * fresh window built after the time scale and the fake are installed, and the fixture undoes both
 * once the window is gone. Discovery is started by hand from row 0 on Timer4, and a
 * setStationEnabled call is the sign that a discovery pass sequence has ended.
 */
#include "app/core/MainWindowLink.h"
#include "app/core/PollerControl.h"
#include "app/core/Windows.h"
#include "app/monitoring/FrmGlobalMonitoring.h"
#include "platform/grid/FlexGrid.h"
#include "tests/support/EventLoop.h"
#include "tests/support/TempHome.h"

#include <QWidget>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace lumaro;
using monitoring::FrmGlobalMonitoring;

namespace {

// The main window as the poller sees it: it counts the calls of setStationEnabled
// and can fail in it.
class FakeMainWindow : public core::MainWindowLink {
public:
    // How many times the poller called setStationEnabled; the tests wait on it to see a discovery
    // end.
    int marked = 0;
    bool fails = false;
    void AppendLogLine(const QString &) override {}
    void setStationEnabled() override
    {
        ++marked;
        if (fails)
            throw std::runtime_error("the tree is gone");
    }
    QWidget *widget() override { return nullptr; }
};

// The poller window alone, its timers at a twentieth of their time; stations that the
// station table does not know are never asked, so no bus is needed.
class PollerWindow : public testing::Test {
protected:
    PollerWindow()
    {
        // Kept so the destructor can put back the caller's scale; an empty value is restored as
        // unset.
        m_previousScale = qgetenv("LUMARO_TIME_SCALE");
        qputenv("LUMARO_TIME_SCALE", "0.05");
        core::Windows::reset();
        core::SetMainWindow(&main);
        // Built last, so it is made with the scaled timers and the fake as its main window.
        poller = std::make_unique<FrmGlobalMonitoring>();
    }
    ~PollerWindow() override
    {
        // The window goes before the fake it points to is unregistered.
        poller.reset();
        core::SetMainWindow(nullptr);
        core::Windows::reset();
        if (m_previousScale.isEmpty())
            qunsetenv("LUMARO_TIME_SCALE");
        else
            qputenv("LUMARO_TIME_SCALE", m_previousScale);
    }

    void addStations(int count)
    {
        // Each row is appended at the grid's current end; its name is in no station table, so the
        // row is never asked and stays silent.
        for (int i = 0; i < count; ++i) {
            const int row = poller->VsFList1->rows();
            poller->VsFList1->setRows(row + 1);
            poller->VsFList1->setTextMatrix(row, 0, QStringLiteral("unknown %1").arg(i));
        }
    }

    void startDiscovery()
    {
        // Resets the row so discovery starts at the first row, whatever an earlier run left
        // behind.
        poller->DiscoveryRow = 0;
        poller->Timer4->setEnabled(true);
    }

    test::TempHome home;
    FakeMainWindow main;
    std::unique_ptr<FrmGlobalMonitoring> poller;

private:
    QByteArray m_previousScale;
};

}  // namespace

TEST_F(PollerWindow, ThePassTimerRunsFromLoadAndTheOthersWaitForDiscovery)
{
    EXPECT_TRUE(poller->Timer1->isEnabled());
    EXPECT_FALSE(poller->Timer2->isEnabled());
    EXPECT_FALSE(poller->Timer3->isEnabled());
    EXPECT_FALSE(poller->Timer4->isEnabled());
    // The control the core hands out is this window, and its setters reach the window's own fields
    // and timers.
    EXPECT_EQ(core::Poller(), poller.get());
    core::Poller()->setPollInterval(12);
    EXPECT_EQ(poller->PollInterval, 12);
    core::Poller()->setCounterEnabled(true);
    EXPECT_TRUE(poller->Timer2->isEnabled());
}

TEST_F(PollerWindow, DiscoveryWithoutStationsEndsAtOnceAndStartsTheIdleCounter)
{
    startDiscovery();
    // With no station rows, discovery ends on its first tick, marks the stations once and hands
    // over to the idle counter.
    ASSERT_TRUE(test::waitUntil([&] { return main.marked > 0; }, 2000));
    EXPECT_EQ(main.marked, 1);
    EXPECT_FALSE(poller->Timer4->isEnabled());
    EXPECT_TRUE(poller->Timer2->isEnabled());
}

TEST_F(PollerWindow, DiscoveryEndsWhenMarkingTheStationsFails)
{
    // A throw from setStationEnabled must not leave discovery running or its row and pass
    // half-way.
    addStations(2);
    main.fails = true;
    poller->Timer2->setEnabled(true);
    startDiscovery();
    // Three passes over two silent rows: 3 + 3 + 3 ticks of 50 ms.
    ASSERT_TRUE(test::waitUntil([&] { return main.marked > 0; }, 5000));
    EXPECT_EQ(main.marked, 1);
    EXPECT_FALSE(poller->Timer4->isEnabled());
    EXPECT_TRUE(poller->Timer2->isEnabled());
    // Both the row and the schedule's pass are back at 0, so the next startDiscovery begins
    // afresh.
    EXPECT_EQ(poller->DiscoveryRow, 0);
    EXPECT_EQ(poller->schedule().discoveryPass(), 0);
    // A station reload starts the next discovery from its first pass.
    main.fails = false;
    startDiscovery();
    ASSERT_TRUE(test::waitUntil([&] { return main.marked > 1; }, 5000));
    EXPECT_EQ(main.marked, 2);
}

TEST_F(PollerWindow, DiscoveryStopsTheCycleUntilItEnds)
{
    addStations(1);
    poller->Timer2->setEnabled(true);
    poller->Timer3->setEnabled(true);
    startDiscovery();
    // Timer2 switching off is the sign that discovery has taken over the cycle.
    ASSERT_TRUE(test::waitUntil([&] { return !poller->Timer2->isEnabled(); }, 2000));
    EXPECT_FALSE(poller->Timer1->isEnabled());
    EXPECT_FALSE(poller->Timer3->isEnabled());
    EXPECT_TRUE(poller->Timer4->isEnabled());
    ASSERT_TRUE(test::waitUntil([&] { return main.marked > 0; }, 5000));
    EXPECT_TRUE(poller->Timer2->isEnabled());
}

TEST_F(PollerWindow, ClosingTheWindowHidesIt)
{
    poller->show();
    // close is refused and the window only hides, leaving the pass timer running.
    EXPECT_FALSE(poller->close());
    EXPECT_TRUE(poller->isHidden());
    EXPECT_TRUE(poller->Timer1->isEnabled());
}
