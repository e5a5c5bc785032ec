#include "app/core/MessageLog.h"

#include <QPlainTextEdit>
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

// The box that follows the log line by line shows what a box given the whole log text
// at once shows: with cuts that fall anywhere (between CR and LF too), lines longer than
// the bound, line breaks inside messages, and bursts of lines shown together.
TEST(MessageLog, TheBoxShowsTheLogAsAWholeRenderingWould)
{
    const QDateTime t(QDate(2026, 3, 4), QTime(5, 6, 7));
    QPlainTextEdit box;
    LogBox log(&box);
    QPlainTextEdit whole;
    const auto expectSame = [&](int step) {
        log.show();
        whole.setPlainText(log.text());
        ASSERT_EQ(box.toPlainText(), whole.toPlainText()) << "after line " << step;
        EXPECT_TRUE(box.textCursor().atEnd());
    };
    QStringList messages{QString::fromUtf8("刷新所有站点，请稍等..."), QString::fromUtf8("Lumaro启动")};
    for (int i = 0; i < 400; ++i)
        messages << QString(i % 97 + 1, QChar(u'a' + i % 26));
    messages << "lone\rcarriage" << "lone\nfeed" << "pair\r\ninside" << "ends with a carriage\r" << "\nafter it"
             << QString(1500, 'L') << "after the long line" << "\r\n" << "" << "last";
    int cutsBetweenCrAndLf = 0;
    for (int i = 0; i < messages.size(); ++i) {
        const QString &text = log.text();
        const qsizetype cut = NextLogStep(text, messages[i], t).cut;
        cutsBetweenCrAndLf += cut > 0 && text[cut - 1] == u'\r' && text[cut] == u'\n';
        log.append(messages[i], t, /*noBreakWhenEmpty=*/i == 0);
        EXPECT_EQ(log.text().size() <= kLogKeep + 2 + 20 + messages[i].size(), true) << i;
        // Lines shown one by one, and in bursts of seven.
        if (i < 100 || i % 7 == 0 || i >= messages.size() - 12)
            expectSame(i);
    }
    expectSame(int(messages.size()));
    EXPECT_GT(cutsBetweenCrAndLf, 0) << "the lines never cut the log between CR and LF";
}
