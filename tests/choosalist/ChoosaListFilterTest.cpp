/*
 * Checks ChoosaList's filter. Typing starts a timer; when it fires, the grid lists the matching
 * rows, SelectKey takes the first listed row's key, no row becomes current, one Change is logged,
 * and the list opens or closes. The cases cover the two match styles, case and full-width folding,
 * table mode's search over extra columns, the row cap, text set by program, merging fast keys into
 * one run, 100,000 items, and a handler that removes the grid mid-run.
 */
#include "ChoiceRig.h"

#include "platform/grid/FlexGrid.h"

#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace lumaro;
using namespace lumaro::test;
using input::ChoosaList;

namespace {

const QStringList kTexts{"abc", "cab", "xyz"};
const QStringList kKeys{"k1", "k2", "k3"};
// The same items as a table: key, text, and further columns with a colour and a mark.
const QStringList kFields{"code", "name", "colour", "mark"};
const QVector<QVariantList> kRecords{{"k1", "abc", "red", "r1"}, {"k2", "cab", "blue", "b2"}, {"k3", "xyz", "grab", "g3"}};

// Types the text into the box after emptying it, and waits for the filter's run.
void typeAndWait(ChoiceRig &rig, const QString &typed)
{
    // Selecting all first makes the typed text replace the old one; for an empty text, Backspace
    // deletes the selection.
    rig.box()->selectAll();
    if (typed.isEmpty())
        QTest::keyClick(rig.box(), Qt::Key_Backspace);
    else
        rig.type(typed);
    // The result is not checked here; each test checks the outcome afterwards.
    rig.waitForChanges(1);
}

}  // namespace

TEST(ChoosaListFilter, TypedTextListsTheMatchingRows)
{
    const struct {
        const char16_t *typed;
        int style;
        bool table;
        bool hideText;
        QStringList listed;
        const char *key;
        bool open;
    } cases[] = {
        {u"ab", ChoosaList::ForAll, false, false, {"abc", "cab"}, "k1", true},
        {u"AB", ChoosaList::ForAll, false, false, {"abc", "cab"}, "k1", true},
        {u"ａｂ", ChoosaList::ForAll, false, false, {"abc", "cab"}, "k1", true},
        {u"ab", ChoosaList::ForLelt, false, false, {"abc"}, "k1", true},
        {u"Ab", ChoosaList::ForLelt, false, false, {"abc"}, "k1", true},
        {u"yz", ChoosaList::ForAll, false, false, {"xyz"}, "k3", true},
        {u"q", ChoosaList::ForAll, false, false, {}, "", false},
        {u"ab", ChoosaList::ForAll, true, false, {"abc", "cab", "xyz"}, "k1", true},
        {u"bl", ChoosaList::ForAll, true, false, {"cab"}, "k2", true},
        {u"ab", ChoosaList::ForAll, true, true, {"xyz"}, "k3", true},
        {u"g", ChoosaList::ForLelt, true, true, {"xyz"}, "k3", true},
        {u"r1", ChoosaList::ForLelt, true, false, {"abc"}, "k1", true},
    };
    for (const auto &c : cases) {
        const QString typed = QString::fromUtf16(c.typed);
        const std::string what = typed.toStdString() + (c.table ? " table" : " list") + std::to_string(c.style)
                                 + (c.hideText ? " hidden text" : "");
        ChoiceRig rig;
        if (c.table) {
            rig.addRecords(kFields, kRecords);
        } else {
            rig.addItems(kTexts, kKeys);
        }
        if (c.hideText)
            rig.list().HideList(0);
        rig.list().letShowListStyle(c.style);
        rig.focus();
        // The grid exists once the box has the focus. Four table fields give three shown columns,
        // the key field being left out.
        ASSERT_EQ(rig.grid()->cols(), c.table ? 3 : 1) << what;
        typeAndWait(rig, typed);

        EXPECT_EQ(rig.listed(), c.listed) << what;
        EXPECT_EQ(rig.list().SelectKey, QString(c.key)) << what;
        // The filter sets SelectKey but leaves no row current.
        EXPECT_EQ(rig.list().getValue(), -1) << what << ": no row is current";
        EXPECT_EQ(rig.open(), c.open) << what;
        EXPECT_EQ(rig.list().getExpanded(), c.open) << what;
        EXPECT_EQ(rig.count("Change"), 1) << what;
        EXPECT_FALSE(rig.list().busy()) << what;
        EXPECT_FALSE(rig.list().filterTimer()->isActive()) << what;
        EXPECT_EQ(rig.box()->text(), typed) << what;
    }
}

TEST(ChoosaListFilter, DeletingTheTextClosesTheListAndEmptiesTheKey)
{
    ChoiceRig rig;
    rig.addItems(kTexts, kKeys);
    rig.focus();
    typeAndWait(rig, "ab");
    ASSERT_TRUE(rig.open());
    ASSERT_EQ(rig.list().SelectKey, "k1");
    rig.takeEvents();

    typeAndWait(rig, "");
    EXPECT_FALSE(rig.open());
    EXPECT_EQ(rig.list().SelectKey, "");
    EXPECT_EQ(rig.list().getValue(), -1);
    EXPECT_EQ(rig.takeListEvents(), QStringList{"Change"});
}

TEST(ChoosaListFilter, RowCapAndTheOpenListFollowsItsRows)
{
    ChoiceRig rig;
    rig.addItems({"a1", "a2", "a3", "a4", "a5", "b6"}, {"1", "2", "3", "4", "5", "6"});
    rig.list().setMaxRows(1);
    rig.focus();
    typeAndWait(rig, "a");
    // "a" matches five items, but MaxRows 1 allows three rows.
    EXPECT_EQ(rig.listed(), (QStringList{"a1", "a2", "a3"})) << "at most MaxRows + 2 rows";
    ASSERT_TRUE(rig.open());
    const int openHeight = rig.grid()->height();
    const QPoint openAt = rig.grid()->pos();

    rig.takeEvents();
    // Appends to "a", so the text becomes "a3" and matches one item.
    QTest::keyClick(rig.box(), Qt::Key_3);
    ASSERT_TRUE(rig.waitForChanges(1));
    EXPECT_EQ(rig.listed(), QStringList{"a3"});
    EXPECT_TRUE(rig.open());
    EXPECT_LT(rig.grid()->height(), openHeight) << "one row: a lower list";
    // The list shrinks in place rather than being placed again.
    EXPECT_EQ(rig.grid()->pos(), openAt) << "at its old place";
    EXPECT_EQ(rig.list().SelectKey, "3");
}

TEST(ChoosaListFilter, TextWrittenByProgramAndFastTyping)
{
    ChoiceRig rig;
    rig.addItems(kTexts, kKeys);
    rig.focus();

    // setText changes the text without a filter run, also with the focus.
    rig.list().setText("abc");
    // 600 ms is well past the 300 ms window, so any run would have happened.
    QTest::qWait(600);
    EXPECT_EQ(rig.box()->text(), "abc");
    EXPECT_FALSE(rig.open());
    EXPECT_EQ(rig.count("Change"), 0);
    EXPECT_FALSE(rig.list().filterTimer()->isActive());

    // Text written through Text does start it.
    rig.list().letText("cab");
    ASSERT_TRUE(rig.waitForChanges(1));
    EXPECT_EQ(rig.listed(), QStringList{"cab"});
    rig.takeEvents();

    // Keys typed within 300 ms of each other give one run, for the last text.
    rig.box()->clear();
    // Clearing the box starts its own run, which is waited for and discarded.
    ASSERT_TRUE(rig.waitForChanges(1));
    rig.takeEvents();
    rig.type("xy");
    // The two keys fall inside one window, so only the "xy" run happens.
    QTest::qWait(900);
    EXPECT_EQ(rig.count("Change"), 1);
    EXPECT_EQ(rig.listed(), QStringList{"xyz"});
}

TEST(ChoosaListFilter, HundredThousandItemsOpenAndFilterInListMode)
{
    ChoiceRig rig;
    for (int i = 0; i < 100000; ++i) {
        QVariant key = QString::number(i);
        rig.list().ListAddItem(QStringLiteral("item %1").arg(i), key);
    }
    rig.focus();
    QTest::keyClick(rig.box(), Qt::Key_Down);
    ASSERT_TRUE(rig.open());
    // List mode applies no row cap, and the first item starts selected.
    EXPECT_EQ(rig.rowsListed(), 100000) << "list mode lists every item";
    EXPECT_EQ(rig.grid()->row(), 1);

    typeAndWait(rig, "item 9999");
    // "item 9999" matches 9999 and 99990 to 99999, which makes 11 rows; 9999 comes first, so its
    // key is chosen.
    EXPECT_EQ(rig.rowsListed(), 11);
    EXPECT_EQ(rig.list().SelectKey, "9999");
    rig.takeEvents();

    typeAndWait(rig, "nothing like it");
    EXPECT_FALSE(rig.open());
    EXPECT_EQ(rig.list().SelectKey, "");
    EXPECT_EQ(rig.takeListEvents(), QStringList{"Change"});
}

// A failing step or a handler that pulls the grid away in the middle of a run leaves
// the control working: not busy, no run pending.
TEST(ChoosaListFilter, HandlersThatRemoveTheGridLeaveTheControlWorking)
{
    ChoiceRig rig;
    rig.addItems(kTexts, kKeys);
    rig.focus();
    // Clearing the control when the list is about to show removes the grid in the middle of the
    // filter run.
    QObject::connect(&rig.list(), &ChoosaList::ShowDropDown, &rig.list(), [&] { rig.list().Clear(); });
    rig.type("ab");
    ASSERT_TRUE(rig.list().filterTimer()->isActive());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !rig.list().filterTimer()->isActive(); }, 3000));
    EXPECT_FALSE(rig.list().busy());
    EXPECT_FALSE(rig.list().filterTimer()->isActive());
    EXPECT_FALSE(rig.open());
    QTest::qWait(50);  // the removed grid goes at the next turn of the event loop

    // The control still takes keys and builds a new grid.
    rig.takeEvents();
    // Removes the clearing handler so the next drop can build and show a grid.
    QObject::disconnect(&rig.list(), &ChoosaList::ShowDropDown, &rig.list(), nullptr);
    rig.addItems(kTexts, kKeys);
    QTest::keyClick(rig.box(), Qt::Key_Down);
    EXPECT_TRUE(rig.open());
    // The Down key must still reach the control and be logged once.
    EXPECT_EQ(rig.count("KeyDown(40)"), 1);
}
