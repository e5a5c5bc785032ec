#include "PickoraTestSupport.h"

#include "platform/control/host/HostWindow.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

using namespace lumaro;
using namespace lumaro::test;

namespace {

QString shotPath(const QString &name)
{
    QDir dir(QStringLiteral(LUMARO_TEST_BUILD_DIR "/screenshots"));
    dir.mkpath(QStringLiteral("."));
    return dir.filePath(name);
}

}  // namespace

// The host window with an Entrix whose calendar is open and a ChoosaList. The calendar
// is a window of its own: the picture is the host window's grab with the calendar's grab
// drawn where it stands on the screen; on a real display the whole screen is saved too.
TEST(HostScreenshot, EntrixWithItsCalendarOpenBesideAChoosaList)
{
    TempRegistry registry;
    const ToolRun run = regsvr32({"/s", binFile("Entrix.ocx"), binFile("Pickora.ocx")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    control::HostWindow window;
    control::HostForm *form = window.form();
    QString error;
    ASSERT_TRUE(form->addControl("Entrix.Entrix", "Entrix1", QRect(240, 240, 2400, 300), &error)) << error.toStdString();
    ASSERT_TRUE(form->addControl("Pickora.ChoosaList", "ChoosaList1", QRect(240, 4200, 2400, 285), &error))
        << error.toStdString();
    com::Dispatch &date = *form->control("Entrix1")->dispatch;
    date.put(u"AllowedKey", 9);
    date.put(u"Text", "2024-01-05");
    form->control("ChoosaList1")->dispatch->put(u"Text", QString::fromUtf8("东坡站"));
    window.resize(900, 600);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    QWidget *entrix = form->control("Entrix1")->widget;
    entrix->resize(entrix->width() + 1, entrix->height());  // places the drop button
    QLineEdit *box = entrix->findChild<QLineEdit *>("TextBox");
    box->setFocus(Qt::TabFocusReason);
    QCursor::setPos(window.mapToGlobal(QPoint(850, 550)));
    ASSERT_TRUE(date.call(u"Expanded").ok());
    QCalendarWidget *calendar = entrix->findChild<QCalendarWidget *>("MonthView1");
    ASSERT_TRUE(calendar && calendar->isVisible());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(calendar));
    QApplication::processEvents();

    // A window of its own, below the control, that left the focus in the text box.
    EXPECT_TRUE(calendar->isWindow());
    const QRect control(entrix->mapToGlobal(QPoint(0, 0)), entrix->size());
    EXPECT_EQ(calendar->geometry().top(), control.bottom() + 1);
    EXPECT_EQ(calendar->geometry().left(), control.left());
    EXPECT_EQ(QApplication::focusWidget(), box);
    EXPECT_EQ(calendar->selectedDate(), QDate(2024, 1, 5));

    const QImage host = window.grab().toImage();
    const QImage drop = calendar->grab().toImage();
    const QPoint at = calendar->mapToGlobal(QPoint(0, 0)) - window.mapToGlobal(QPoint(0, 0));
    const QRect canvas = QRect(QPoint(0, 0), host.size()).united(QRect(at, drop.size()));
    QImage shot(canvas.size(), QImage::Format_RGB32);
    shot.fill(Qt::darkGray);
    QPainter p(&shot);
    p.drawImage(-canvas.topLeft(), host);
    p.drawImage(at - canvas.topLeft(), drop);
    p.end();
    ASSERT_TRUE(shot.save(shotPath("entrix-calendar-host.png")));
    // The calendar drew its month: its day area is white with dark digits.
    int white = 0;
    int dark = 0;
    for (int y = drop.height() / 3; y < drop.height(); y += 2) {
        for (int x = 0; x < drop.width(); x += 2) {
            const int g = qGray(drop.pixel(x, y));
            white += g > 245;
            dark += g < 90;
        }
    }
    EXPECT_GT(white, 100);
    EXPECT_GT(dark, 20);

    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        const QPixmap screen = window.screen()->grabWindow(0);
        ASSERT_TRUE(screen.save(shotPath("entrix-calendar-screen.png")));
    }
}
