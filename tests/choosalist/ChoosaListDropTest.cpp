/*
 * Checks how ChoosaList's drop-down grid opens and closes. It covers the columns, alignment and
 * size in table mode, the width chosen by the ListWidth setting, placement near the screen edges,
 * and the ways the list closes with the events each one logs. It also checks which row is selected
 * and which rows table mode lists. Each case builds a fresh ChoiceRig, so the open grid and the
 * window hook never carry over between cases.
 */
#include "ChoiceRig.h"

#include "controls/input/common/WindowHook.h"
#include "controls/input/pickora/ListGeometry.h"
#include "platform/grid/FlexGrid.h"

#include <QAbstractItemView>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

using namespace lumaro;
using namespace lumaro::test;
using input::WindowHook;

namespace {

// Field 0 is the key and is not shown. The other four become grid columns 0 to 3, two of them
// numeric.
const QStringList kFields{"code", "名称", "单价", "数量合计", "备注"};
const QVector<QVariantList> kRecords{
    {"P1", "螺丝", 0.5, 1200, "M4"}, {"P2", "螺母", 0.25, 800, "M4"}, {"P3", "垫片", 0.1, 5000, ""}};

QRect globalRect(QWidget *w)
{
    return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
}

// Puts the pointer over the drop button for the click, then moves it away so it does not rest over
// the control afterwards.
void pressDrop(ChoiceRig &rig)
{
    rig.pointerOver(rig.list().dropButton(), QPoint(3, 3));
    QTest::mousePress(rig.list().dropButton(), Qt::LeftButton, {}, QPoint(3, 3));
    QTest::mouseRelease(rig.list().dropButton(), Qt::LeftButton, {}, QPoint(3, 3));
    rig.pointerAway();
}

}  // namespace

TEST(ChoosaListDrop, TableListOpensBelowWithTitlesAndNumbersRightAligned)
{
    ChoiceRig rig;
    rig.addRecords(kFields, kRecords);
    rig.list().letShowTitle(true);
    // Hides grid column 3, the last field, while it still counts toward the column total.
    rig.list().HideList(3);
    rig.focus();
    // The Down key in the box opens the list.
    QTest::keyClick(rig.box(), Qt::Key_Down);
    ASSERT_TRUE(rig.open());
    platform::FlexGrid &grid = *rig.grid();

    EXPECT_TRUE(grid.isWindow());
    // The grid is its own top-level window, yet typing focus stays in the box.
    EXPECT_EQ(QApplication::focusWidget(), rig.box());
    EXPECT_EQ(grid.cols(), 4);
    EXPECT_FALSE(grid.rowHidden(0));
    EXPECT_EQ(grid.textMatrix(0, 1), "单价");
    EXPECT_EQ(grid.textMatrix(2, 0), "螺母");
    EXPECT_EQ(grid.textMatrix(2, 1), "0.25");
    // The two numeric columns expect code 7 in both data and title cells; the text columns expect
    // 1.
    const int alignments[] = {1, 7, 7, 1};
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(grid.colAlignment(c), alignments[c]) << c;
        EXPECT_EQ(grid.fixedAlignment(c), alignments[c]) << c;
    }
    EXPECT_EQ(grid.gridLines(), 1);
    EXPECT_EQ(grid.gridColor(), 0xB99D7Fu);
    EXPECT_EQ(grid.selectionMode(), 1);

    // Below the control, left edges aligned, one row higher than its four rows, as wide
    // as its shown columns and 20 pixels.
    const QRect control = globalRect(&rig.list());
    EXPECT_EQ(grid.geometry().top(), control.bottom() + 1);
    EXPECT_EQ(grid.geometry().left(), control.left());
    EXPECT_EQ(grid.height(), input::listHeight(4, grid.rowHeight(0), 15.0));
    // With a title row and three records, 5 × rowHeight(0) / 15 is the expected height.
    EXPECT_EQ(grid.height(), 5 * grid.rowHeight(0) / 15);
    int columns = 0;
    for (int c = 0; c < 4; ++c)
        columns += grid.colHidden(c) ? 0 : grid.colWidth(c);
    EXPECT_TRUE(grid.colHidden(3));
    // Hidden column 3 adds nothing to the width passed to listWidth.
    EXPECT_EQ(grid.width(), input::listWidth(0, control.width(), columns, 15.0));

    // Open: the host window is hooked for this control; closing keeps the row's cells.
    EXPECT_TRUE(WindowHook::instance().isHooked());
    EXPECT_EQ(WindowHook::instance().dropControl(), &rig.list());
    QTest::keyClick(rig.box(), Qt::Key_Down);
    // After one more Down and Alt+Up, the chosen row's cells are read back. Index 2 is the
    // quantity column, though column 3 is hidden.
    QTest::keyClick(rig.box(), Qt::Key_Up, Qt::AltModifier);
    EXPECT_FALSE(rig.open());
    EXPECT_FALSE(WindowHook::instance().isHooked());
    EXPECT_EQ(rig.list().GetSelectCellText(0), "螺母");
    EXPECT_EQ(rig.list().GetSelectCellText(2), "800");
}

TEST(ChoosaListDrop, WidthBySetting)
{
    const QString wide = QStringLiteral("a text much wider than the control itself, wider still");
    // -1 means the control's width, 0 fits the columns but no narrower than the control, and a
    // positive value is a width in pixels.
    const struct {
        int setting;
        bool wideItems;
        const char *what;
    } cases[] = {
        {-1, true, "the control's width"},
        {0, false, "narrow columns: the control's width"},
        {0, true, "wide columns: their width and 20"},
        {300, false, "pixels"},
    };
    for (const auto &c : cases) {
        ChoiceRig rig;
        rig.addItems({"a", c.wideItems ? wide : QStringLiteral("b")}, {"1", "2"});
        rig.list().letListWidth(c.setting);
        rig.focus();
        rig.list().DropList();
        ASSERT_TRUE(rig.open()) << c.what;
        const int controlWidth = rig.list().width();
        // Measured in the grid's own font, so it compares with the grid's width.
        const int textWidth = QFontMetrics(rig.grid()->font()).horizontalAdvance(wide);
        switch (c.setting) {
        case -1: EXPECT_EQ(rig.grid()->width(), controlWidth) << c.what; break;
        case 300: EXPECT_EQ(rig.grid()->width(), 300) << c.what; break;
        default:
            if (c.wideItems) {
                // For wide items, the width minus the 20-pixel margin must lie between the text
                // width and 12 pixels more.
                EXPECT_GE(rig.grid()->width() - 20, textWidth) << c.what;
                EXPECT_LE(rig.grid()->width() - 20, textWidth + 12) << c.what;
            } else {
                EXPECT_EQ(rig.grid()->width(), controlWidth) << c.what;
            }
        }
        // The one column of a list fills it.
        EXPECT_GE(rig.grid()->colWidth(0) / 15, rig.grid()->width() - 2 - 20) << c.what;
    }
}

TEST(ChoosaListDrop, PlacementNearTheScreenEdges)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const struct {
        QPoint hostAt;  // from the screen's bottom right corner
        int listWidth;
        bool above;
        int left;  // 0 aligned left, 1 aligned right, 2 two pixels from the screen's left
        const char *what;
    } cases[] = {
        {{-800, -700}, 0, false, 0, "room everywhere"},
        {{-800, -80}, 0, true, 0, "near the bottom: above"},
        {{-230, -700}, 300, false, 1, "near the right edge: right edges aligned"},
        {{-230, -80}, 300, true, 1, "bottom right corner"},
        {{-800, -700}, 2 * 1024, false, 2, "wider than the screen: 2 pixels in"},
    };
    for (const auto &c : cases) {
        ChoiceRig rig;
        // Offsets count from one pixel past the screen's bottom-right corner. For {-800, -80}, the
        // host's top is 79 pixels above the bottom edge, so the control at y = 30 has no room
        // below for the list.
        rig.host().move(screen.bottomRight() + QPoint(1, 1) + c.hostAt);
        QTest::qWait(20);
        rig.addItems({"abc", "cab", "xyz"}, {"k1", "k2", "k3"});
        if (c.listWidth > 0)
            rig.list().letListWidth(std::min(c.listWidth, screen.width() + 100));
        // The control itself must be fully on screen, or the placement checks would be
        // meaningless.
        ASSERT_TRUE(screen.contains(globalRect(&rig.list()))) << c.what;
        rig.focus();
        rig.list().DropList();
        ASSERT_TRUE(rig.open()) << c.what;
        const QRect control = globalRect(&rig.list());
        const QRect list = rig.grid()->geometry();
        if (c.above)
            EXPECT_EQ(list.bottom() + 1, control.top()) << c.what;
        else
            EXPECT_EQ(list.top(), control.bottom() + 1) << c.what;
        switch (c.left) {
        case 0: EXPECT_EQ(list.left(), control.left()) << c.what; break;
        case 1: EXPECT_EQ(list.right(), control.right()) << c.what; break;
        default: EXPECT_EQ(list.left(), screen.left() + 2) << c.what;
        }
        // The control's screen rectangle at opening is kept as the drop rectangle.
        EXPECT_EQ(rig.list().dropRect(), input::DropRect::of(control)) << c.what;
    }
}

TEST(ChoosaListDrop, DropButtonExpandedAndTheWaysTheListCloses)
{
    ChoiceRig rig;
    rig.addItems({"abc", "cab", "xyz"}, {"k1", "k2", "k3"});
    rig.focus();

    // Pressing the drop button opens the list, and pressing it again closes it, with a show and a
    // hide event logged.
    pressDrop(rig);
    EXPECT_TRUE(rig.open());
    EXPECT_TRUE(rig.list().getExpanded());
    pressDrop(rig);
    EXPECT_FALSE(rig.open());
    EXPECT_EQ(rig.takeListEvents(), (QStringList{"ShowDropDown", "HideDropDown"}));
    EXPECT_EQ(QApplication::focusWidget(), rig.box());

    rig.list().letExpanded(true);
    EXPECT_TRUE(rig.open());
    // Setting Expanded to true while open closes the list, just like the button.
    rig.list().letExpanded(true);
    EXPECT_FALSE(rig.open());
    EXPECT_EQ(rig.takeListEvents(), (QStringList{"ShowDropDown", "HideDropDown"}));

    rig.list().letExpanded(true);
    rig.list().letExpanded(false);
    EXPECT_FALSE(rig.open());
    EXPECT_EQ(rig.takeListEvents(), QStringList{"ShowDropDown"}) << "Expanded False closes without HideDropDown";

    // ColapseList leaves the list open while the pointer rests over the control.
    rig.list().DropList();
    rig.list().DropList();
    EXPECT_TRUE(rig.open());
    rig.pointerOver(&rig.list(), QPoint(5, 5));
    rig.list().ColapseList();
    EXPECT_TRUE(rig.open());
    rig.pointerAway();
    rig.list().ColapseList();
    EXPECT_FALSE(rig.open());
    EXPECT_EQ(rig.takeListEvents(), QStringList{"ShowDropDown"});

    // The time check closes the list once the control has moved on the screen.
    rig.list().DropList();
    // With the control unmoved, the timer check leaves the list open.
    rig.list().Timer1_Timer();
    EXPECT_TRUE(rig.open());
    rig.host().move(rig.host().pos() + QPoint(15, 0));
    QTest::qWait(20);
    rig.list().Timer1_Timer();
    EXPECT_FALSE(rig.open());
    EXPECT_FALSE(rig.list().getExpanded());

    // The host window closed by program with the list open: the hook lets the close
    // through (only the window system's own close request asks the list to collapse).
    rig.list().DropList();
    ASSERT_TRUE(rig.open());
    ASSERT_TRUE(WindowHook::instance().isHooked());
    // close() must return true, since the hook does not block a close made by the program.
    EXPECT_TRUE(rig.host().close());
    EXPECT_FALSE(rig.host().isVisible());
}

TEST(ChoosaListDrop, TheChosenRowIsSelectedAndShownAndTableModeIsCapped)
{
    ChoiceRig rig;
    QStringList texts, keys;
    for (int i = 0; i < 100; ++i) {
        texts << QStringLiteral("item %1").arg(i);
        keys << QStringLiteral("k%1").arg(i);
    }
    rig.addItems(texts, keys);
    rig.focus();
    // The current text and key are set before dropping. Row 0 is the title, so the 81st item, item
    // 80, sits at row 81.
    rig.list().setText("item 80");
    rig.list().SelectKey = "k80";
    rig.list().DropList();
    ASSERT_TRUE(rig.open());
    EXPECT_EQ(rig.grid()->row(), 81);
    // In list mode, all 100 items plus the title row count, giving 101 rows.
    EXPECT_EQ(rig.grid()->height(), input::listHeight(101, rig.grid()->rowHeight(0), 15.0));
    auto *table = rig.grid()->findChild<QAbstractItemView *>();
    const QRect shown = table->visualRect(table->model()->index(80, 0));
    EXPECT_TRUE(table->viewport()->rect().contains(shown)) << "row 81 scrolled into view";
    rig.list().ColapseList();

    // Table mode: the first MaxRows + 1 items and the chosen one beyond them.
    ChoiceRig table2;
    QVector<QVariantList> records;
    for (int i = 0; i < 10; ++i)
        records.push_back({QStringLiteral("k%1").arg(i), QStringLiteral("item %1").arg(i), i});
    table2.addRecords({"code", "name", "n"}, records);
    // With MaxRows at 3, items 0 to 3 are listed, then item 8 because it holds the chosen key.
    table2.list().setMaxRows(3);
    table2.focus();
    table2.list().SelectKey = "k8";
    table2.list().DropList();
    EXPECT_EQ(table2.listed(), (QStringList{"item 0", "item 1", "item 2", "item 3", "item 8"}));
    EXPECT_EQ(table2.list().rowKeys(), (QStringList{"k0", "k1", "k2", "k3", "k8"}));
}
