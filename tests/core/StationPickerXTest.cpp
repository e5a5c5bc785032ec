// The station pickers' end of editing on a real X server with a window manager, where
// focus moves as the window system moves it: the offscreen platform only imitates that.
#include "XSession.h"

#include <QCoreApplication>
#include <QProcess>
#include <gtest/gtest.h>

using namespace lumaro::test;

TEST(StationPickerX, EditingThatEndsIsNoChoiceOnARealXServerToo)
{
    if (!XSession::serverInstalled())
        GTEST_SKIP() << "Xvfb is not installed: no X server to show the picker on";
    XSession x;
    ASSERT_TRUE(x.ready()) << x.problem().toStdString();
    // The same table of cases, in this test program started again on that display.
    QProcess cases;
    cases.setProcessEnvironment(x.environment());
    cases.setProcessChannelMode(QProcess::MergedChannels);
    cases.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=StationPickerTest.EditingThatEndsOnAListedStationIsNoChoice")});
    ASSERT_TRUE(cases.waitForFinished(120'000));
    const QString output = QString::fromLocal8Bit(cases.readAll());
    EXPECT_EQ(cases.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(cases.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test."))) << output.toStdString();
}
