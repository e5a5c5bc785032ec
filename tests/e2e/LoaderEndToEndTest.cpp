#include "app/core/FrmMDI.h"
#include "app/core/Windows.h"
#include "app/monitoring/FrmGlobalMonitoring.h"
#include "platform/grid/FlexGrid.h"
#include "tests/support/EventLoop.h"
#include "tests/support/ProgramRig.h"

#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace lumaro;

// The real main window against two simulated buses: the tree and the overview hold
// both buses' stations, and discovery starts once the loader has walked every port.
TEST(LoaderEndToEnd, TwoSimulatedBuses)
{
    test::ProgramRig rig;
    ASSERT_TRUE(rig.addBus(1, {1, 2}));
    ASSERT_TRUE(rig.addBus(2, {1}));
    rig.setPorts({"COM1,9600", "COM2,9600"});
    rig.addStation(QString::fromUtf8("一号站"), "COM1,9600", "1");
    rig.addStation(QString::fromUtf8("二号站"), "COM1,9600", "2");
    rig.addStation(QString::fromUtf8("三号站"), "COM2,9600", "1");
    core::FrmMDI *main = rig.openMainWindow();
    ASSERT_TRUE(test::waitUntil([&] { return !main->Timer2->isEnabled(); }, 5000));
    auto *poller = core::Windows::get<monitoring::FrmGlobalMonitoring>();
    EXPECT_EQ(poller->VsFList1->rows(), 4);
    EXPECT_EQ(main->nodeByKey("COM2,9600,1")->text(0), QString::fromUtf8("三号站"));
    EXPECT_TRUE(poller->Timer4->isEnabled());
}
