#include "ListRig.h"

#include "platform/grid/FlexGrid.h"

#include <QHeaderView>
#include <QTableWidget>
#include <QTimer>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

using namespace lumaro;
using namespace lumaro::test;

namespace {

void key(ListRig &rig, Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(rig.box(), k, modifiers);
}

QTableWidget &tableOf(ListRig &rig)
{
    return *rig.grid()->findChild<QTableWidget *>();
}

QPoint rowCentre(ListRig &rig, int row)
{
    QTableWidget &table = tableOf(rig);
    return table.visualRect(table.model()->index(row - 1, 0)).center();
}

void moveOverRow(ListRig &rig, int row)
{
    QWidget *viewport = tableOf(rig).viewport();
    const QPoint at = rowCentre(rig, row);
    rig.pointerOver(viewport, at);
    QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, Qt::NoButton, {});
    QApplication::sendEvent(viewport, &move);
}

void clickRow(ListRig &rig, int row)
{
    moveOverRow(rig, row);
    QTest::mouseClick(tableOf(rig).viewport(), Qt::LeftButton, {}, rowCentre(rig, row));
}

void clickTitle(ListRig &rig)
{
    QHeaderView &header = *tableOf(rig).horizontalHeader();
    rig.pointerOver(&header, QPoint(10, 5));
    QTest::mouseClick(header.viewport(), Qt::LeftButton, {}, QPoint(10, 5));
}

void typeAndWait(ListRig &rig, const QString &typed)
{
    rig.type(typed);
    rig.waitForChanges(1);
}

bool wholeTextSelected(QLineEdit *box)
{
    return !box->text().isEmpty() && box->selectionStart() == 0 && box->selectedText() == box->text();
}

struct KeyCase {
    const char *what;
    std::function<void(ListRig &)> before;
    std::function<void(ListRig &)> act;
    QString text;
    bool selected;  // the whole text
    QString key;
    int value;
    bool open;
    int row;        // the grid's current row
    QStringList events;
};

}  // namespace

TEST(ChoosaListKeys, KeysAndMouseOnTheList)
{
    const auto none = [](ListRig &) {};
    const auto down = [](ListRig &r) { key(r, Qt::Key_Down); };
    const auto downTwice = [](ListRig &r) {
        key(r, Qt::Key_Down);
        key(r, Qt::Key_Down);
    };
    const auto preselected = [](ListRig &r) {
        r.list().setText("cab");
        r.list().SelectKey = "k2";
    };
    const KeyCase cases[] = {
        {"Down, closed, nothing chosen", none, down, "", false, "", 4, true, 1, {"KeyDown(40)", "ShowDropDown"}},
        {"Down, closed, chosen row", preselected, down, "cab", false, "k2", -1, true, 3, {"KeyDown(40)", "ShowDropDown"}},
        {"Down on the last row wraps", [](ListRig &r) { for (int i = 0; i < 3; ++i) key(r, Qt::Key_Down); },
         down, "", false, "", 4, true, 1, {"KeyDown(40)"}},
        {"Up on the first row wraps", down, [](ListRig &r) { key(r, Qt::Key_Up); }, "", false, "", 4, true, 3,
         {"KeyDown(38)"}},
        {"Up, closed, nothing chosen", none, [](ListRig &r) { key(r, Qt::Key_Up); }, "", false, "", 4, true, 3,
         {"KeyDown(38)", "ShowDropDown"}},
        {"Down and Up move nothing else", downTwice, [](ListRig &r) { key(r, Qt::Key_Up); }, "", false, "", 4,
         true, 1, {"KeyDown(38)"}},
        {"Enter, closed", none, [](ListRig &r) { key(r, Qt::Key_Return); }, "", false, "", 4, true, -1,
         {"KeyDown(13)", "ShowDropDown", "KeyPress(13)"}},
        {"Enter, open, row highlighted", downTwice, [](ListRig &r) { key(r, Qt::Key_Return); }, "cab", true, "k2", 2,
         false, 2, {"KeyDown(13)", "Change", "ItemSelect(k2)", "KeyPress(13)"}},
        {"Enter, open, no row highlighted", [](ListRig &r) { typeAndWait(r, "ab"); },
         [](ListRig &r) { key(r, Qt::Key_Return); }, "ab", false, "k1", -1, false, -1,
         {"KeyDown(13)", "Change", "ItemSelect(k1)", "KeyPress(13)"}},
        {"Alt+Down, closed", none, [](ListRig &r) { key(r, Qt::Key_Down, Qt::AltModifier); }, "", false, "", 4, true,
         -1, {"KeyDown(18)", "ShowDropDown", "KeyDown(40)"}},
        {"Alt+Down, open", down, [](ListRig &r) { key(r, Qt::Key_Down, Qt::AltModifier); }, "", false, "", 4, false,
         1, {"KeyDown(18)", "KeyDown(40)"}},
        {"Alt+Up, open", down, [](ListRig &r) { key(r, Qt::Key_Up, Qt::AltModifier); }, "", false, "", 4, false, 1,
         {"KeyDown(18)", "KeyDown(38)"}},
        {"Alt+Up, closed", none, [](ListRig &r) { key(r, Qt::Key_Up, Qt::AltModifier); }, "", false, "", 4, false,
         -1, {"KeyDown(18)", "KeyDown(38)"}},
        {"apostrophe dropped", none, [](ListRig &r) { key(r, Qt::Key_Apostrophe); }, "", false, "", 4, false, -1,
         {"KeyDown(222)", "KeyPress(39)"}},
        {"apostrophe typed", [](ListRig &r) { r.list().letCancelChr39(false); },
         [](ListRig &r) { key(r, Qt::Key_Apostrophe); }, "'", false, "", 4, false, -1,
         {"KeyDown(222)", "KeyPress(39)"}},
        {"click on the title row", [](ListRig &r) { r.list().letShowTitle(true); key(r, Qt::Key_Down); },
         clickTitle, "", false, "", 4, true, 1, {}},
        {"click on a data row", down, [](ListRig &r) { clickRow(r, 3); }, "xyz", true, "k3", 3, false, 3,
         {"Change", "ItemSelect(k3)"}},
        {"pointer moving over a row", down, [](ListRig &r) { moveOverRow(r, 2); }, "", false, "", 4, true, 2, {}},
    };
    for (const KeyCase &c : cases) {
        ListRig rig;
        rig.addItems({"abc", "cab", "xyz"}, {"k1", "k2", "k3"});
        rig.focus();
        c.before(rig);
        rig.takeEvents();
        c.act(rig);

        EXPECT_EQ(rig.box()->text(), c.text) << c.what;
        EXPECT_EQ(wholeTextSelected(rig.box()), c.selected) << c.what;
        EXPECT_EQ(rig.list().SelectKey, c.key) << c.what;
        EXPECT_EQ(rig.list().getValue(), c.value) << c.what;
        EXPECT_EQ(rig.open(), c.open) << c.what;
        EXPECT_EQ(rig.list().getExpanded(), c.open) << c.what;
        ASSERT_TRUE(rig.grid()) << c.what;
        EXPECT_EQ(rig.grid()->row(), c.row) << c.what;
        EXPECT_EQ(rig.takeEvents(), c.events) << c.what;
        EXPECT_FALSE(rig.list().busy()) << c.what;
        EXPECT_EQ(QApplication::focusWidget(), rig.box()) << c.what;
    }
}

TEST(ChoosaListKeys, DownWithoutDataRowsIsSwallowedAndKeepsTheListOpen)
{
    ListRig rig;
    rig.focus();
    rig.type("xy");
    rig.box()->setCursorPosition(1);
    rig.list().filterTimer()->stop();
    rig.takeEvents();
    key(rig, Qt::Key_Down);
    EXPECT_TRUE(rig.open());
    EXPECT_EQ(rig.grid()->rows(), 1);
    key(rig, Qt::Key_Up);
    EXPECT_TRUE(rig.open());
    EXPECT_EQ(rig.box()->cursorPosition(), 1) << "the box saw neither key";
    EXPECT_EQ(rig.takeEvents(), (QStringList{"KeyDown(40)", "ShowDropDown", "KeyDown(38)"}));
}

// The host's handlers may change the key code, pull the grid away or clear the control;
// the handling goes on safely and the control keeps taking keys.
TEST(ChoosaListKeys, HandlersThatChangeKeysOrClearTheControl)
{
    ListRig rig;
    rig.addItems({"abc", "cab", "xyz"}, {"k1", "k2", "k3"});
    rig.focus();

    // A KeyDown handler that turns Down into 0 keeps the list closed.
    const auto swallow = QObject::connect(&rig.list(), &input::ChoosaList::KeyDown,
                                          [](short &code, short &) { code = 0; });
    key(rig, Qt::Key_Down);
    EXPECT_FALSE(rig.open());
    QObject::disconnect(swallow);

    // ItemSelect's handler clears the list: the take-over still ends cleanly.
    const auto clear = QObject::connect(&rig.list(), &input::ChoosaList::ItemSelect, &rig.list(),
                                        [&](QString &) { rig.list().Clear(); });
    key(rig, Qt::Key_Down);
    key(rig, Qt::Key_Return);
    EXPECT_EQ(rig.box()->text(), "");  // Clear empties the text after the take-over
    EXPECT_EQ(rig.list().SelectKey, "k1");
    EXPECT_FALSE(rig.list().busy());
    QObject::disconnect(clear);
    QTest::qWait(50);

    rig.addItems({"pen"}, {"p"});
    rig.takeEvents();
    key(rig, Qt::Key_Down);
    EXPECT_TRUE(rig.open());
    EXPECT_EQ(rig.listed(), QStringList{"pen"});

    // The select-all on focus.
    rig.other()->setFocus();
    rig.list().setText("chosen");
    rig.box()->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(wholeTextSelected(rig.box()));
}
