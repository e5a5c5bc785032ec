// Return in the device dialogs' station pickers on a real X server with a window
// manager, where the dialog is really active and the key comes through the X server:
// the offscreen platform only imitates that.
#include "XSession.h"

#include <gtest/gtest.h>

using namespace lumaro::test;

TEST(DeviceDialogsX, ReturnInAStationPickerPressesNoButtonOnARealXServerToo)
{
    if (!XSession::serverInstalled())
        GTEST_SKIP() << "Xvfb is not installed: no X server to show the dialogs on";
    XSession x;
    ASSERT_TRUE(x.ready()) << x.problem().toStdString();
    const XSession::CaseRun run = x.runTestCases(QStringLiteral("DeviceDialogsEndToEnd.ReturnInAStationPickerPressesNoButton"));
    EXPECT_TRUE(run.passed) << run.output.toStdString();
}
