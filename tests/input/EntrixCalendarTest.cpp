#include "InputTestSupport.h"

#include "controls/input/common/ExitCheck.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCursor>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

using namespace lumaro;
using namespace lumaro::test;

namespace {

// An Entrix with the focus in its box, in a date mode, with the drop button placed.
struct DateRig {
    explicit DateRig(int mode, const QString &text = {}, const QRect &twips = QRect(240, 240, 2400, 285))
    {
        rig.add("Entrix.Entrix", "Entrix1", twips);
        rig.add("Entrix.Entrix", "Entrix2", QRect(240, 1500, 1800, 285));
        e().put(u"AllowedKey", mode);
        e().put(u"Text", text);
        control()->resize(control()->width() + 1, control()->height());
        box()->setFocus(Qt::TabFocusReason);
        awayFromControl();
        rig.form().clearEventLog();
    }
    com::Dispatch &e() { return rig.dispatch("Entrix1"); }
    QWidget *control() { return rig.widget("Entrix1"); }
    QLineEdit *box() { return rig.box("Entrix1"); }
    QLabel *drop() { return control()->findChild<QLabel *>("picDrop"); }
    QCalendarWidget *calendar() { return control()->findChild<QCalendarWidget *>("MonthView1"); }
    bool shown() { return calendar() && calendar()->isVisible(); }
    void clickDrop()
    {
        QCursor::setPos(drop()->mapToGlobal(QPoint(3, 3)));
        QTest::mouseClick(drop(), Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    }
    void awayFromControl() { QCursor::setPos(rig.form().mapToGlobal(QPoint(600, 380))); }
    void overControl() { QCursor::setPos(control()->mapToGlobal(QPoint(5, 5))); }
    // A click on a day of the calendar: the pointer leaves the control for the calendar.
    void clickDay(QDate day)
    {
        calendar()->setSelectedDate(day);
        QCursor::setPos(calendar()->mapToGlobal(QPoint(20, 60)));
        QMetaObject::invokeMethod(calendar(), "clicked", Q_ARG(QDate, day));
    }

    InputRig rig;
};

// The locale's numeric short date with a four-digit year, else year-month-day.
QString shortDate(QDate day)
{
    const QString name = QLocale().name();
    if (name == "en_US")
        return day.toString("M/d/yyyy");
    if (name == "zh_CN")
        return day.toString("yyyy/M/d");
    return day.toString("yyyy-MM-dd");
}

}  // namespace

TEST(EntrixCalendar, PicksWriteTheTextRaiseChangeThenItemSelectAndCloseTheCalendar)
{
    const QDate jan5(2024, 1, 5);
    const QDate jan7(2024, 1, 7);
    const struct {
        int mode;
        const char *text;
        QDate pick;
        QString written;
    } cases[] = {
        {9, "", jan5, shortDate(jan5)},
        {9, "2023-12-31", jan5, shortDate(jan5)},
        {11, "2024-01-05 08:15:00", jan7, "2024-01-07 08:15:00"},
        {11, "", jan7, "2024-01-07 00:00:00"},
        {11, "no date", jan7, "2024-01-07 00:00:00"},
    };
    for (const auto &c : cases) {
        DateRig r(c.mode, c.text);
        ASSERT_TRUE(r.drop()->isVisible());
        r.clickDrop();
        ASSERT_TRUE(r.shown()) << c.text;
        if (QString(c.text).startsWith("20")) {  // the calendar opens on the text's date
            EXPECT_EQ(r.calendar()->selectedDate(), QDate::fromString(QString(c.text).left(10), "yyyy-MM-dd"));
        }
        r.clickDay(c.pick);
        EXPECT_EQ(r.box()->text(), c.written) << c.text;
        EXPECT_FALSE(r.shown()) << c.text;
        EXPECT_EQ(QApplication::focusWidget(), r.box());
        const QStringList log = r.rig.form().eventLog().filter(QRegularExpression("Change|ItemSelect"));
        EXPECT_EQ(log, (QStringList{"Entrix1.Change()", QStringLiteral("Entrix1.ItemSelect(\"%1\")").arg(c.written)}))
            << log.join('\n').toStdString();
    }
}

TEST(EntrixCalendar, KeysMoveTheSelectionWhileShownAndEnterOpensAndPicks)
{
    DateRig r(9, "2024-01-10");
    // Down while closed reaches the box: no calendar, caret moves as the box decides.
    QTest::keyClick(r.box(), Qt::Key_Down);
    EXPECT_FALSE(r.shown());
    QTest::keyClick(r.box(), Qt::Key_Return);
    ASSERT_TRUE(r.shown());
    const struct {
        Qt::Key key;
        int days;
    } steps[] = {{Qt::Key_Down, 7}, {Qt::Key_Up, -7}, {Qt::Key_Left, -1}, {Qt::Key_Right, 1}, {Qt::Key_Down, 7}};
    QDate expected(2024, 1, 10);
    r.box()->setCursorPosition(3);
    for (const auto &s : steps) {
        QTest::keyClick(r.box(), s.key);
        expected = expected.addDays(s.days);
        EXPECT_EQ(r.calendar()->selectedDate(), expected);
        EXPECT_EQ(r.box()->cursorPosition(), 3);  // the key did not reach the box
    }
    // Enter with the pointer over the control picks and leaves the calendar open.
    r.overControl();
    QTest::keyClick(r.box(), Qt::Key_Return);
    EXPECT_EQ(r.box()->text(), shortDate(QDate(2024, 1, 17)));
    EXPECT_TRUE(r.shown());
    // A second click on the drop button closes it.
    r.clickDrop();
    EXPECT_FALSE(r.shown());
    // The drop button stays after the mode changes and still opens the calendar.
    r.e().put(u"AllowedKey", 5);
    r.clickDrop();
    EXPECT_TRUE(r.shown());
}

TEST(EntrixCalendar, TheHostWindowClosesItWhileHookedAndTabRemovesIt)
{
    {
        DateRig r(9);
        r.clickDrop();
        ASSERT_TRUE(r.shown());
        QTest::keyClick(r.box(), Qt::Key_Tab);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(QApplication::focusWidget(), r.rig.box("Entrix2"));
        EXPECT_EQ(r.calendar(), nullptr);
        // Released: a press on the form reaches it again, and a close request closes it.
        r.rig.form().windowHandle()->close();
        EXPECT_FALSE(r.rig.form().isVisible());
    }
    {
        // A press on the form closes the calendar and is held back; the next reaches it.
        DateRig r(9);
        r.clickDrop();
        ASSERT_TRUE(r.shown());
        r.awayFromControl();
        QTest::mousePress(&r.rig.form(), Qt::LeftButton, Qt::NoModifier, QPoint(600, 380));
        EXPECT_FALSE(r.shown());
        // Released: the window's own close request works at once.
        r.rig.form().windowHandle()->close();
        EXPECT_FALSE(r.rig.form().isVisible());
    }
    {
        // With the pointer over the control the window system's close request is held
        // back every time.
        DateRig r(9);
        r.clickDrop();
        r.overControl();
        EXPECT_FALSE(windowSystemAsksToClose(r.rig.form()));
        EXPECT_FALSE(windowSystemAsksToClose(r.rig.form()));
        EXPECT_TRUE(r.rig.form().isVisible());
        EXPECT_TRUE(r.shown());
        // A close by program goes through, with the calendar open.
        EXPECT_TRUE(r.rig.form().close());
        EXPECT_FALSE(r.rig.form().isVisible());
    }
    {
        // Moved by program: the time check closes it unless the pointer is inside.
        DateRig r(9);
        r.clickDrop();
        r.rig.form().move(r.rig.form().pos() + QPoint(0, 0));
        r.e().call(u"Timer1_Timer");
        EXPECT_TRUE(r.shown());
        r.rig.form().move(r.rig.form().pos() + QPoint(30, 20));
        r.e().call(u"Timer1_Timer");
        EXPECT_TRUE(r.shown());  // the pointer rests inside the rectangle taken at opening
        r.awayFromControl();
        r.e().call(u"Timer1_Timer");
        EXPECT_FALSE(r.shown());
    }
}

TEST(EntrixCalendar, OpensBelowOrAboveAndAlignsWithTheRightEdgeNearTheScreenEdges)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    DateRig r(9);
    QCalendarWidget *cal = r.calendar();
    ASSERT_TRUE(cal);
    const QSize size = cal->size();
    QWidget &form = r.rig.form();
    const struct {
        QPoint formAt;
        bool below;
        bool leftAligned;
    } cases[] = {
        {screen.topLeft(), true, true},
        {QPoint(screen.x(), screen.bottom() - 80), false, true},
        {QPoint(screen.right() - 260, screen.y()), true, false},
    };
    for (const auto &c : cases) {
        form.move(c.formAt);
        r.clickDrop();
        ASSERT_TRUE(r.shown());
        const QRect control(r.control()->mapToGlobal(QPoint(0, 0)), r.control()->size());
        const QRect at = r.calendar()->geometry();
        EXPECT_EQ(at.size(), size);
        if (c.below)
            EXPECT_EQ(at.top(), control.top() + control.height());
        else
            EXPECT_EQ(at.top() + at.height(), control.top());
        if (c.leftAligned)
            EXPECT_EQ(at.left(), control.left());
        else
            EXPECT_EQ(at.left() + at.width(), control.left() + control.width());
        r.clickDrop();
        ASSERT_FALSE(r.shown());
    }
}

TEST(EntrixCalendar, PickedDatesPassTheControlsOwnDateCheckInEveryLocale)
{
    const QLocale saved;
    for (const char *name : {"en_US", "zh_CN", "de_DE", "C"}) {
        QLocale::setDefault(QLocale(QString::fromLatin1(name)));
        for (const QDate day : {QDate(2024, 1, 5), QDate(2024, 12, 31), QDate(1999, 3, 9)}) {
            DateRig r(9);
            r.clickDrop();
            r.clickDay(day);
            EXPECT_EQ(r.box()->text(), shortDate(day));
            EXPECT_TRUE(input::isDateText(r.box()->text(), QLocale())) << name << " " << r.box()->text().toStdString();
            // The exit check leaves the picked text as it is: no Error, no message.
            QTest::keyClick(r.box(), Qt::Key_Tab);
            EXPECT_FALSE(r.rig.form().eventLog().join(' ').contains("Error")) << name;
        }
    }
    QLocale::setDefault(saved);
}
