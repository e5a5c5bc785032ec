// Return in the device dialogs' station pickers on a real X server with a window
// manager, where the dialog is really active and the key comes through the X server:
// the offscreen platform only imitates that.
#include "XSession.h"

#include <QCoreApplication>
#include <QProcess>
#include <gtest/gtest.h>

using namespace lumaro::test;

TEST(DeviceDialogsX, ReturnInAStationPickerPressesNoButtonOnARealXServerToo)
{
    if (!XSession::serverInstalled())
        GTEST_SKIP() << "Xvfb is not installed: no X server to show the dialogs on";
    XSession x;
    ASSERT_TRUE(x.ready()) << x.problem().toStdString();
    QProcess cases;
    cases.setProcessEnvironment(x.environment());
    cases.setProcessChannelMode(QProcess::MergedChannels);
    cases.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=DeviceDialogsEndToEnd.ReturnInAStationPickerPressesNoButton")});
    ASSERT_TRUE(cases.waitForFinished(180'000));
    const QString output = QString::fromLocal8Bit(cases.readAll());
    EXPECT_EQ(cases.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(cases.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test."))) << output.toStdString();
}
