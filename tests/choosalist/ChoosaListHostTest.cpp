/*
 * Drives a hosted ChoosaList end to end. Each test builds a PartsRig, which creates a SQLite parts
 * table in a temporary directory, adds two list controls to a PickoraRig form and fills List1
 * through TableAddItemFromRs. The tests then send keys or clicks to List1's box or drop button, or
 * set properties through its dispatch interface. They check whether the drop-down grid is visible,
 * the properties read back and the host events drained with takeEvents. The screenshot test also
 * saves a PNG under the build directory and measures dark pixels inside grid cells to check column
 * alignment.
 */
#include "PickoraTestSupport.h"

#include "platform/data/Recordset.h"

#include <QDir>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace lumaro;
using namespace lumaro::test;

namespace {

// A SQLite file with a small parts table: code (the key), name (the text), price and
// count (number columns by their titles), and a note.
class PartsDb {
public:
    PartsDb()
    {
        // The connection is registered under m_name rather than as the default connection, and the
        // destructor removes it by that same name.
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        // The file lives inside the QTemporaryDir, so it disappears with the PartsDb.
        m_db.setDatabaseName(m_dir.filePath(QStringLiteral("parts.db")));
        EXPECT_TRUE(m_db.open());
        QSqlQuery q(m_db);
        EXPECT_TRUE(q.exec(QStringLiteral("CREATE TABLE part (code TEXT, 名称 TEXT, 单价 REAL, 数量合计 INTEGER, 备注 TEXT)")));
        // P2's note is NULL and P5's is an empty string, so the list is filled with both kinds of
        // blank cell.
        EXPECT_TRUE(q.exec(QStringLiteral("INSERT INTO part VALUES ('P1', 'Bolt M4', 0.5, 1200, 'zinc'), "
                                          "('P2', 'Nut M4', 0.25, 800, NULL), ('P3', 'Washer', 0.1, 5000, 'steel'), "
                                          "('P4', 'Lamp holder', 12.8, 40, 'E27'), ('P5', 'Lamp 9W', 9.9, 120, '')")));
    }
    ~PartsDb()
    {
        m_db.close();
        // The handle has to be released before removeDatabase; otherwise Qt reports the connection
        // as still in use.
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
    // Every part, in code order.
    bool open(data::Recordset &rs) const
    {
        // The bound 0.0 makes the price condition true for all five rows, so the whole table comes
        // back through a parameterised query. ORDER BY code makes P1 to P5 rows 0 to 4.
        return rs.open(m_db, QStringLiteral("SELECT * FROM part WHERE 单价 > ? ORDER BY code"), {0.0});
    }

private:
    // Declared first, so it is destroyed last, after the destructor body has closed and removed
    // the connection.
    QTemporaryDir m_dir;
    QString m_name = QStringLiteral("choosalist_host");
    QSqlDatabase m_db;
};

// List1 filled from the parts table by name, with the focus in its box.
struct PartsRig {
    PartsRig()
    {
        rig.add(QStringLiteral("List1"));
        // List2 is a second focusable control, which the drop-button test uses to take the focus
        // away from List1.
        rig.add(QStringLiteral("List2"), QRect(240, 2400, 1800, 285));
        // Set before the fill; the screenshot test expects the grid's title row to be visible.
        list().put(u"ShowTitle", true);
        data::Recordset rs;
        EXPECT_TRUE(db.open(rs)) << rs.lastError().toStdString();
        // The recordset travels as a QObject pointer inside a QVariant, and the second argument is
        // left null.
        QVariantList args{QVariant::fromValue<QObject *>(&rs), QVariant()};
        const com::DispatchResult r = list().call(QStringLiteral("TableAddItemFromRs"), args);
        EXPECT_TRUE(r.ok()) << r.description.toStdString();
        box()->setFocus(Qt::OtherFocusReason);
        // The pointer is parked over the form so hovering cannot move the grid's current row; the
        // keys tests show that a move over a row does that.
        QCursor::setPos(rig.form().mapToGlobal(QPoint(600, 380)));
        // Setup events and notifications are drained, so each test sees only what its own actions
        // cause.
        rig.takeEvents();
        rig.takeNotifications();
    }
    com::Dispatch &list() { return rig.dispatch(QStringLiteral("List1")); }
    QLineEdit *box() { return rig.box(QStringLiteral("List1")); }
    // The grid is found by its object name under the control and may be null, which is why open()
    // checks the pointer first.
    QWidget *grid() { return rig.widget(QStringLiteral("List1"))->findChild<QWidget *>(QStringLiteral("lstListData")); }
    bool open() { return grid() && grid()->isVisible(); }
    QVariant get(const char16_t *name) { return list().get(QString::fromUtf16(name)).value; }
    bool waitForChange()
    {
        // The comma expression first appends every drained event to events and then tests for
        // Change(). It polls for up to 3000 ms because typed text raises Change only after the
        // filter pause. Events collected here no longer reach later takeEvents calls.
        return QTest::qWaitFor([this] { return events.append(rig.takeEvents()), events.contains("Change()"); }, 3000);
    }

    PartsDb db;
    PickoraRig rig;
    QStringList events;
};

QString shotPath(const QString &name)
{
    // LUMARO_TEST_BUILD_DIR is pasted in by the preprocessor as a string literal; mkpath creates
    // the screenshots directory when it is missing.
    QDir dir(QStringLiteral(LUMARO_TEST_BUILD_DIR "/screenshots"));
    dir.mkpath(QStringLiteral("."));
    return dir.filePath(name);
}

}  // namespace

TEST(ChoosaListHost, TypedFilteredOpenedByDownTakenByEnterAndReadBackByName)
{
    PartsRig r;
    // Each call drains the rig's queue and keeps only the list's own events, so events consumed by
    // one call are gone for the next.
    const auto listEvents = [&] {
        return r.rig.takeEvents().filter(QRegularExpression("^(Change|ItemSelect|ShowDropDown|HideDropDown)"));
    };

    // Down opens the closed list with every part and highlights the first; Alt+Up closes it.
    QTest::keyClick(r.box(), Qt::Key_Down);
    ASSERT_TRUE(r.open());
    auto *table = r.grid()->findChild<QTableWidget *>();
    ASSERT_TRUE(table);
    // All five parts are listed, and P1 at row 0 is current.
    EXPECT_EQ(table->rowCount(), 5);
    EXPECT_EQ(table->currentRow(), 0);
    QTest::keyClick(r.box(), Qt::Key_Up, Qt::AltModifier);
    EXPECT_FALSE(r.open());
    // Closing with Alt+Up raises no HideDropDown; the next test pins down which closings do.
    EXPECT_EQ(listEvents(), QStringList{"ShowDropDown()"});

    // Typing narrows the list after the pause; the filter opens it.
    QTest::keyClicks(r.box(), "lamp");
    // waitForChange has moved the drained events into r.events, which is why the check below reads
    // r.events rather than listEvents.
    ASSERT_TRUE(r.waitForChange());
    EXPECT_TRUE(r.open());
    // "lamp" matches "Lamp holder" (P4) and "Lamp 9W" (P5), whatever their case.
    EXPECT_EQ(table->rowCount(), 2);
    EXPECT_EQ(r.get(u"SelectKey").toString(), "P4") << "the first match, provisionally";
    // The provisional key has not been taken, so value is still -1.
    EXPECT_EQ(r.get(u"value").toInt(), -1);
    EXPECT_TRUE(r.get(u"Expanded").toBool());
    EXPECT_EQ(r.events.filter(QRegularExpression("^(Change|ShowDropDown)")), (QStringList{"ShowDropDown()", "Change()"}));

    // Down, Down and Enter take the second match over.
    QTest::keyClick(r.box(), Qt::Key_Down);
    QTest::keyClick(r.box(), Qt::Key_Down);
    QTest::keyClick(r.box(), Qt::Key_Return);
    const QStringList log = r.rig.form().eventLog();
    EXPECT_FALSE(r.open());
    EXPECT_EQ(r.get(u"Text").toString(), "Lamp 9W");
    EXPECT_EQ(r.get(u"SelText").toString(), "Lamp 9W");
    EXPECT_EQ(r.get(u"SelectKey").toString(), "P5");
    // 2 is P5's place among the two filtered rows, counted from 1, not its place in the table.
    EXPECT_EQ(r.get(u"value").toInt(), 2);
    EXPECT_FALSE(r.get(u"Expanded").toBool());
    QVariantList column{2};
    // Grid columns start at the name (code serves as SelectKey), so column 2 holds P5's count,
    // 120, and column 1 carries the price title.
    EXPECT_EQ(r.list().call(QStringLiteral("GetSelectCellText"), column).value.toString(), "120");
    column = {1};
    EXPECT_EQ(r.list().call(QStringLiteral("GetTitleText"), column).value.toString(), "单价");
    EXPECT_EQ(listEvents(), (QStringList{"Change()", "ItemSelect(\"P5\")"}));
    // The form log, copied right after Enter, must contain an entry ending in ": Value"; the whole
    // log is printed if it does not.
    EXPECT_FALSE(log.filter(QRegularExpression(": Value$")).isEmpty()) << log.join('\n').toStdString();
}

TEST(ChoosaListHost, HideDropDownOnlyWhenTheDropButtonsActionClosesTheList)
{
    PartsRig r;
    auto *drop = r.rig.widget(QStringLiteral("List1"))->findChild<QLabel *>(QStringLiteral("picDrop"));
    ASSERT_TRUE(drop);
    // The real cursor is moved onto the label before the click, then parked back over the form so
    // the opened grid is not hovered.
    const auto press = [&] {
        QCursor::setPos(drop->mapToGlobal(QPoint(3, 3)));
        QTest::mouseClick(drop, Qt::LeftButton, {}, QPoint(3, 3));
        QCursor::setPos(r.rig.form().mapToGlobal(QPoint(600, 380)));
    };
    const auto listEvents = [&] {
        return r.rig.takeEvents().filter(QRegularExpression("^(Change|ItemSelect|ShowDropDown|HideDropDown)"));
    };

    press();
    EXPECT_TRUE(r.open());
    press();
    EXPECT_FALSE(r.open());
    EXPECT_EQ(listEvents(), (QStringList{"ShowDropDown()", "HideDropDown()"})) << "the button";

    // Putting Expanded to true on an open list closes it again, and raises HideDropDown just like
    // the button does.
    EXPECT_TRUE(r.list().put(u"Expanded", true).ok());
    EXPECT_TRUE(r.open());
    EXPECT_TRUE(r.list().put(u"Expanded", true).ok());
    EXPECT_FALSE(r.open());
    EXPECT_EQ(listEvents(), (QStringList{"ShowDropDown()", "HideDropDown()"})) << "Expanded True";

    // The queue has just been drained, so the final check sees only these closings.
    r.list().put(u"Expanded", true);
    r.list().put(u"Expanded", false);
    EXPECT_FALSE(r.open());
    r.list().put(u"Expanded", true);
    QTest::keyClick(r.box(), Qt::Key_Down);
    QTest::keyClick(r.box(), Qt::Key_Return);
    EXPECT_FALSE(r.open());
    // DropList reopens the list, so the last closing comes from the focus moving to List2.
    r.list().call(QStringLiteral("DropList"));
    r.rig.box(QStringLiteral("List2"))->setFocus(Qt::OtherFocusReason);
    EXPECT_FALSE(r.open());
    EXPECT_FALSE(listEvents().contains("HideDropDown()")) << "Expanded False, a take-over, the focus leaving";
}

// The host window with a table list open below its control. The list is a window of its
// own: under X the screen is grabbed, elsewhere the two windows' pictures are drawn
// into one at their places.
TEST(ChoosaListHost, ScreenshotOfATableListOpenBelowTheControl)
{
    PartsRig r;
    r.rig.form().setWindowTitle(QStringLiteral("ChoosaList"));
    // The first Down opens the list on row 0 and the second moves to row 1, which leaves the first
    // row unhighlighted for the ink check below.
    QTest::keyClick(r.box(), Qt::Key_Down);
    QTest::keyClick(r.box(), Qt::Key_Down);
    ASSERT_TRUE(r.open());
    QWidget *grid = r.grid();
    QWidget &form = r.rig.form();
    // Gives the separate list window time to be shown and painted before it is grabbed.
    QTest::qWait(200);

    const QRect formRect(form.mapToGlobal(QPoint(0, 0)), form.size());
    const QRect listRect(grid->mapToGlobal(QPoint(0, 0)), grid->size());
    // Both windows plus a 10-pixel margin on every side.
    const QRect both = formRect.united(listRect).adjusted(-10, -10, 10, 10);
    QImage shot;
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        // Window id 0 grabs the whole desktop, so the rectangle is given in global screen
        // coordinates.
        shot = QGuiApplication::primaryScreen()->grabWindow(0, both.x(), both.y(), both.width(), both.height()).toImage();
    } else {
        // Without a desktop grab, each window's own picture is painted onto a dark gray canvas at
        // its offset inside the union.
        shot = QImage(both.size(), QImage::Format_RGB32);
        shot.fill(Qt::darkGray);
        QPainter painter(&shot);
        painter.drawPixmap(formRect.topLeft() - both.topLeft(), form.grab());
        painter.drawPixmap(listRect.topLeft() - both.topLeft(), grid->grab());
    }
    ASSERT_TRUE(shot.save(shotPath(QStringLiteral("choosalist-table.png"))));

    // The list hangs below the control with its title row, and the number columns of the
    // picture are right-aligned: their last text pixel is near the column's right edge.
    QWidget *control = r.rig.widget(QStringLiteral("List1"));
    // The list's top edge must equal the control's bottom edge in global coordinates, with no gap.
    EXPECT_EQ(listRect.top(), control->mapToGlobal(QPoint(0, control->height())).y());
    auto *table = grid->findChild<QTableWidget *>();
    ASSERT_TRUE(table);
    EXPECT_TRUE(table->horizontalHeader()->isVisible());
    const QImage list = grid->grab().toImage();
    // Row 1 (not highlighted) holds the shortest price and a short name.
    const QRect price = table->visualRect(table->model()->index(0, 1));
    const QRect name = table->visualRect(table->model()->index(0, 0));
    // Scans the cell's pixel columns from left to right, skipping one pixel at each side and two
    // at the top and bottom. A column counts as ink when one of its pixels has a gray below 110.
    // It returns the gap from the left edge to the first ink column and the gap from the last ink
    // column to the right edge. For example, a 100-pixel cell inked from 70 to 95 gives (70, 5).
    const auto inkEdges = [&](const QRect &cell) {
        // visualRect is in viewport coordinates, while the picture is of the whole grid, so the
        // cell is shifted by the header and frame.
        const QRect inList(table->viewport()->mapTo(grid, cell.topLeft()), cell.size());
        int first = -1, last = -1;
        for (int x = inList.left() + 1; x < inList.right(); ++x) {
            for (int y = inList.top() + 2; y < inList.bottom() - 1; ++y) {
                if (qGray(list.pixel(x, y)) < 110) {
                    if (first < 0)
                        first = x - inList.left();
                    last = x - inList.left();
                    break;
                }
            }
        }
        return std::make_pair(first, cell.width() - last);
    };
    const auto [priceLeft, priceRight] = inkEdges(price);
    const auto [nameLeft, nameRight] = inkEdges(name);
    // Right-aligned text leaves a smaller gap on the right than on the left; the name column must
    // show the opposite.
    EXPECT_LT(priceRight, priceLeft) << "the price hugs the right edge";
    EXPECT_LT(nameLeft, nameRight) << "the name hugs the left edge";
}
