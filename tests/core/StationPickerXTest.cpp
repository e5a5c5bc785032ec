// The station pickers' end of editing on a real X server with a window manager, where
// focus moves as the window system moves it: the offscreen platform only imitates that.
#include "XSession.h"

#include <gtest/gtest.h>

using namespace lumaro::test;

TEST(StationPickerX, EditingThatEndsIsNoChoiceOnARealXServerToo)
{
    if (!XSession::serverInstalled())
        GTEST_SKIP() << "Xvfb is not installed: no X server to show the picker on";
    XSession x;
    ASSERT_TRUE(x.ready()) << x.problem().toStdString();
    // The same table of cases, in this test program started again on that display.
    const XSession::CaseRun run = x.runTestCases(QStringLiteral("StationPickerTest.EditingThatEndsOnAListedStationIsNoChoice"));
    EXPECT_TRUE(run.passed) << run.output.toStdString();
}
