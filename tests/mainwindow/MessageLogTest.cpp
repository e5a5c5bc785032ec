#include "app/core/MessageLog.h"

#include <gtest/gtest.h>

using namespace lumaro::core;

TEST(MessageLog, LineFormatAndCut)
{
    const QDateTime t(QDate(2026, 3, 4), QTime(5, 6, 7));
    EXPECT_EQ(AppendedLog("", "A", t, true), "[2026/3/4 5:06:07]A");
    EXPECT_EQ(AppendedLog("", "A", t, false), "\r\n[2026/3/4 5:06:07]A");
    EXPECT_EQ(AppendedLog("x", "B", t, true), "x\r\n[2026/3/4 5:06:07]B");
    // Older text is cut to its last 1000 characters, mid-line if need be.
    const QString older = QString(600, 'a') + QString(600, 'b');
    const QString log = AppendedLog(older, "C", t);
    EXPECT_EQ(log, QString(400, 'a') + QString(600, 'b') + "\r\n[2026/3/4 5:06:07]C");
    // A line longer than 1000 characters is written whole and cut by the next line.
    const QString longLine = AppendedLog("", QString(1500, 'L'), t, true);
    EXPECT_EQ(longLine.size(), 1500 + 18);
    EXPECT_EQ(AppendedLog(longLine, "D", t).left(1000), longLine.right(1000));
}
