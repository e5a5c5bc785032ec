/*
 * Tests a ChoosaList through ChoiceRig, using helpers that press keys in its box, move or click
 * the pointer over grid rows or the title row, and type and wait for the filter. A table of
 * KeyCase rows runs each case on a fresh rig holding three items and their keys. Each case applies
 * a setup step, drains events, applies the action, then checks the box text and selection,
 * SelectKey, value, open state, grid row, events, busy flag and focus. Further tests cover Down
 * without data rows, host handlers that rewrite key codes or clear the list, and how MaxLength
 * treats each source of text.
 */
#include "ChoiceRig.h"

#include "platform/control/PropertyBag.h"
#include "platform/grid/FlexGrid.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QJsonObject>
#include <QTableWidget>
#include <QTimer>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

using namespace lumaro;
using namespace lumaro::test;

namespace {

void key(ChoiceRig &rig, Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(rig.box(), k, modifiers);
}

QTableWidget &tableOf(ChoiceRig &rig)
{
    return *rig.grid()->findChild<QTableWidget *>();
}

// Rows are counted from 1, as grid()->row() reports them, so row 1 is model row 0.
QPoint rowCentre(ChoiceRig &rig, int row)
{
    QTableWidget &table = tableOf(rig);
    return table.visualRect(table.model()->index(row - 1, 0)).center();
}

void moveOverRow(ChoiceRig &rig, int row)
{
    QWidget *viewport = tableOf(rig).viewport();
    const QPoint at = rowCentre(rig, row);
    rig.pointerOver(viewport, at);
    // A move with no button held is sent straight to the viewport; the table below shows that this
    // alone makes the row current without taking it.
    QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, Qt::NoButton, {});
    QApplication::sendEvent(viewport, &move);
}

void clickRow(ChoiceRig &rig, int row)
{
    // The pointer is moved onto the row first, so the click lands on a row already under the
    // pointer.
    moveOverRow(rig, row);
    QTest::mouseClick(tableOf(rig).viewport(), Qt::LeftButton, {}, rowCentre(rig, row));
}

void clickTitle(ChoiceRig &rig)
{
    QHeaderView &header = *tableOf(rig).horizontalHeader();
    rig.pointerOver(&header, QPoint(10, 5));
    // The point (10, 5) lies inside the first title section.
    QTest::mouseClick(header.viewport(), Qt::LeftButton, {}, QPoint(10, 5));
}

void typeAndWait(ChoiceRig &rig, const QString &typed)
{
    rig.type(typed);
    // Returns only after the filter has raised one change.
    rig.waitForChanges(1);
}

bool wholeTextSelected(QLineEdit *box)
{
    // An empty box never counts as selected, even though its empty selection equals its empty
    // text.
    return !box->text().isEmpty() && box->selectionStart() == 0 && box->selectedText() == box->text();
}

// One row of the table. before runs before the events are drained, so events lists only what act
// causes. open is checked against both the grid's visibility and Expanded.
struct KeyCase {
    const char *what;
    std::function<void(ChoiceRig &)> before;
    std::function<void(ChoiceRig &)> act;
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
    const auto none = [](ChoiceRig &) {};
    const auto down = [](ChoiceRig &r) { key(r, Qt::Key_Down); };
    const auto downTwice = [](ChoiceRig &r) {
        key(r, Qt::Key_Down);
        key(r, Qt::Key_Down);
    };
    // Chooses k2 without opening the list; Down then opens it on row 3, the row after the chosen
    // one.
    const auto preselected = [](ChoiceRig &r) {
        r.list().setText("cab");
        r.list().SelectKey = "k2";
    };
    // Rows run from 1 to 3, and -1 means no current row. Down on row 3 wraps to 1, and Up on row 1
    // wraps to 3. Enter on a closed list opens it and still reaches KeyPress. Enter or a click on
    // a row takes it, fills text, key and value and selects the whole text. Enter after typing
    // "ab" with no highlight takes k1, the first match, but keeps the typed text and a value of
    // -1. Alt+Down and Alt+Up toggle the list without moving the row. An apostrophe is dropped
    // unless letCancelChr39(false) is set.
    const KeyCase cases[] = {
        {"Down, closed, nothing chosen", none, down, "", false, "", 4, true, 1, {"KeyDown(40)", "ShowDropDown"}},
        {"Down, closed, chosen row", preselected, down, "cab", false, "k2", -1, true, 3, {"KeyDown(40)", "ShowDropDown"}},
        {"Down on the last row wraps", [](ChoiceRig &r) { for (int i = 0; i < 3; ++i) key(r, Qt::Key_Down); },
         down, "", false, "", 4, true, 1, {"KeyDown(40)"}},
        {"Up on the first row wraps", down, [](ChoiceRig &r) { key(r, Qt::Key_Up); }, "", false, "", 4, true, 3,
         {"KeyDown(38)"}},
        {"Up, closed, nothing chosen", none, [](ChoiceRig &r) { key(r, Qt::Key_Up); }, "", false, "", 4, true, 3,
         {"KeyDown(38)", "ShowDropDown"}},
        {"Down and Up move nothing else", downTwice, [](ChoiceRig &r) { key(r, Qt::Key_Up); }, "", false, "", 4,
         true, 1, {"KeyDown(38)"}},
        {"Enter, closed", none, [](ChoiceRig &r) { key(r, Qt::Key_Return); }, "", false, "", 4, true, -1,
         {"KeyDown(13)", "ShowDropDown", "KeyPress(13)"}},
        {"Enter, open, row highlighted", downTwice, [](ChoiceRig &r) { key(r, Qt::Key_Return); }, "cab", true, "k2", 2,
         false, 2, {"KeyDown(13)", "Change", "ItemSelect(k2)", "KeyPress(13)"}},
        {"Enter, open, no row highlighted", [](ChoiceRig &r) { typeAndWait(r, "ab"); },
         [](ChoiceRig &r) { key(r, Qt::Key_Return); }, "ab", false, "k1", -1, false, -1,
         {"KeyDown(13)", "Change", "ItemSelect(k1)", "KeyPress(13)"}},
        {"Alt+Down, closed", none, [](ChoiceRig &r) { key(r, Qt::Key_Down, Qt::AltModifier); }, "", false, "", 4, true,
         -1, {"KeyDown(18)", "ShowDropDown", "KeyDown(40)"}},
        {"Alt+Down, open", down, [](ChoiceRig &r) { key(r, Qt::Key_Down, Qt::AltModifier); }, "", false, "", 4, false,
         1, {"KeyDown(18)", "KeyDown(40)"}},
        {"Alt+Up, open", down, [](ChoiceRig &r) { key(r, Qt::Key_Up, Qt::AltModifier); }, "", false, "", 4, false, 1,
         {"KeyDown(18)", "KeyDown(38)"}},
        {"Alt+Up, closed", none, [](ChoiceRig &r) { key(r, Qt::Key_Up, Qt::AltModifier); }, "", false, "", 4, false,
         -1, {"KeyDown(18)", "KeyDown(38)"}},
        {"apostrophe dropped", none, [](ChoiceRig &r) { key(r, Qt::Key_Apostrophe); }, "", false, "", 4, false, -1,
         {"KeyDown(222)", "KeyPress(39)"}},
        {"apostrophe typed", [](ChoiceRig &r) { r.list().letCancelChr39(false); },
         [](ChoiceRig &r) { key(r, Qt::Key_Apostrophe); }, "'", false, "", 4, false, -1,
         {"KeyDown(222)", "KeyPress(39)"}},
        {"click on the title row", [](ChoiceRig &r) { r.list().letShowTitle(true); key(r, Qt::Key_Down); },
         clickTitle, "", false, "", 4, true, 1, {}},
        {"click on a data row", down, [](ChoiceRig &r) { clickRow(r, 3); }, "xyz", true, "k3", 3, false, 3,
         {"Change", "ItemSelect(k3)"}},
        {"pointer moving over a row", down, [](ChoiceRig &r) { moveOverRow(r, 2); }, "", false, "", 4, true, 2, {}},
    };
    for (const KeyCase &c : cases) {
        // Each case gets a fresh rig, so no text, key or open state carries over from the case
        // before.
        ChoiceRig rig;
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
        // Every action must have finished its handling by the time it returns.
        EXPECT_FALSE(rig.list().busy()) << c.what;
        // Clicks on rows or the title row must leave the focus in the box.
        EXPECT_EQ(QApplication::focusWidget(), rig.box()) << c.what;
    }
}

TEST(ChoosaListKeys, DownWithoutDataRowsIsSwallowedAndKeepsTheListOpen)
{
    ChoiceRig rig;
    rig.focus();
    // The rig holds no items, so nothing can match "xy".
    rig.type("xy");
    // With the cursor in the middle, either arrow reaching the box would move the cursor, so its
    // position shows whether the keys got through.
    rig.box()->setCursorPosition(1);
    // Stopping the timer keeps the pending filter from running while the keys are checked.
    rig.list().filterTimer()->stop();
    rig.takeEvents();
    key(rig, Qt::Key_Down);
    EXPECT_TRUE(rig.open());
    EXPECT_EQ(rig.grid()->rows(), 1);
    key(rig, Qt::Key_Up);
    EXPECT_TRUE(rig.open());
    EXPECT_EQ(rig.box()->cursorPosition(), 1) << "the box saw neither key";
    // Up raises no ShowDropDown because the list is already open.
    EXPECT_EQ(rig.takeEvents(), (QStringList{"KeyDown(40)", "ShowDropDown", "KeyDown(38)"}));
}

// The host's handlers may change the key code, pull the grid away or clear the control;
// the handling goes on safely and the control keeps taking keys.
TEST(ChoosaListKeys, HandlersThatChangeKeysOrClearTheControl)
{
    ChoiceRig rig;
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
    // Clear leaves the key that was just taken.
    EXPECT_EQ(rig.list().SelectKey, "k1");
    EXPECT_FALSE(rig.list().busy());
    QObject::disconnect(clear);
    // Lets any posted follow-up of the take-over run before the list is refilled.
    QTest::qWait(50);

    // After Clear the list holds only this item, so the opened list shows just "pen".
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

// MaxLength 3 limits what the user types or pastes; texts written, loaded or taken from
// a row stay whole.
TEST(ChoosaListKeys, MaxLengthLimitsTypingAndPastingOnly)
{
    struct Case {
        const char *what;
        std::function<void(ChoiceRig &)> act;
        const char *shown;
    };
    const Case cases[] = {
        {"typed", [](ChoiceRig &r) { r.type("abcdef"); }, "abc"},
        {"typed into the middle",
         [](ChoiceRig &r) {
             r.list().letText("ad");
             r.box()->setCursorPosition(1);
             // Only one more character fits: "b" goes in at the cursor, giving "abd", and "cx" is
             // dropped.
             r.type("bcx");
         },
         "abd"},
        {"pasted",
         [](ChoiceRig &r) {
             r.list().letText("a");
             r.box()->setCursorPosition(1);
             QApplication::clipboard()->setText("bcdef");
             // Only "bc" of the pasted "bcdef" fits after "a".
             r.box()->paste();
         },
         "abc"},
        {"written by the host", [](ChoiceRig &r) { r.list().letText("abcdef"); }, "abcdef"},
        {"written before MaxLength",
         [](ChoiceRig &r) {
             // The six-letter text is in before the limit is set to 3, and setting the limit does
             // not cut it.
             r.list().letMaxLength(0);
             r.list().letText("abcdef");
             r.list().letMaxLength(3);
         },
         "abcdef"},
        {"loaded with Text before MaxLength",
         [](ChoiceRig &r) {
             // The bag lists Text before MaxLength, so the loaded text is set before the limit is.
             control::PropertyBag bag(QJsonObject{{"Text", "abcdef"}, {"MaxLength", 3}});
             r.list().ReadProperties(&bag);
         },
         "abcdef"},
        {"taken from a row with Enter",
         [](ChoiceRig &r) {
             // The item is added after the limit, and Down, Down, Enter take it whole.
             r.addItems({"abcdef"}, {"k1"});
             key(r, Qt::Key_Down);
             key(r, Qt::Key_Down);
             key(r, Qt::Key_Return);
         },
         "abcdef"},
    };
    for (const Case &c : cases) {
        ChoiceRig rig;
        rig.focus();
        rig.list().letMaxLength(3);
        c.act(rig);
        EXPECT_EQ(rig.box()->text(), QString::fromUtf8(c.shown)) << c.what;
        // The box and the Text property must agree.
        EXPECT_EQ(rig.list().getText(), QString::fromUtf8(c.shown)) << c.what;
    }
}
