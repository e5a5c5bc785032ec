#include "PickoraTestSupport.h"

#include "controls/input/pickora/ChoosaList.h"
#include "platform/data/Recordset.h"

#include <QTimer>
#include <gtest/gtest.h>

using namespace lumaro;
using namespace lumaro::test;

namespace {

// Every stored array has one entry per item: the list and the filter read a key and
// the cells for every text.
void expectWhole(const input::ChoosaList &list, const std::string &where)
{
    const int items = list.lastItem() + 1;
    EXPECT_EQ(list.itemTexts().size(), items) << where;
    EXPECT_EQ(list.itemKeys().size(), items) << where;
}

com::DispatchResult tableAdd(com::Dispatch &d, const QString &texts, const QVariant &key = QVariant())
{
    QVariantList args{texts};
    if (key.isValid())
        args << key;
    return d.call(u"TableAddItem", args);
}

struct SplitCase {
    const char *name;
    std::vector<const char *> calls;  // TableAddItem texts, in order, after Clear
    std::vector<int> errors;          // per call
    std::vector<const char *> texts;  // the stored texts afterwards
    int extraColumns;
    std::vector<std::vector<const char *>> cells;  // per stored item, columns 0..extraColumns-1
};

}  // namespace

TEST(ChoosaListData, TableAddItemSplitsAtQuoteCommaQuoteAndStoresEachItemWhole)
{
    const SplitCase cases[] = {
        {"three parts", {"'a','b','c'"}, {0}, {"a"}, 2, {{"b", "c"}}},
        {"no apostrophes", {"a"}, {0}, {"a"}, 0, {{}}},
        {"one quoted part", {"'a'"}, {0}, {"a"}, 0, {{}}},
        {"two apostrophes only", {"''"}, {0}, {""}, 0, {{}}},
        {"comma inside a part", {"'a,b','c'"}, {0}, {"a,b"}, 1, {{"c"}}},
        {"blank after the comma is no separator", {"'a', 'b'"}, {0}, {"a', 'b"}, 0, {{}}},
        {"Chinese texts", {"'东坡站','5.5','山'"}, {0}, {"东坡站"}, 2, {{"5.5", "山"}}},
        {"a later call with more parts keeps the first count",
         {"'a','b','c'", "'d','e','f','g'"}, {0, 0}, {"a", "d"}, 2, {{"b", "c"}, {"e", "f"}}},
        {"a later call with fewer parts fails and is not stored",
         {"'a','b','c'", "'d','e'", "'x','y','z'"}, {0, 9, 0}, {"a", "x"}, 2, {{"b", "c"}, {"y", "z"}}},
        {"a single part after three fails", {"'a','b','c'", "d"}, {0, 9}, {"a"}, 2, {{"b", "c"}}},
    };
    ListRig rig;
    com::Dispatch &d = rig.d();
    input::ChoosaList &list = rig.list();
    for (const SplitCase &c : cases) {
        ASSERT_TRUE(d.call(u"Clear").ok());
        for (size_t i = 0; i < c.calls.size(); ++i) {
            const com::DispatchResult r = tableAdd(d, QString::fromUtf8(c.calls[i]), QStringLiteral("k%1").arg(i));
            EXPECT_EQ(errorOf(r), c.errors[i]) << c.name << " call " << i;
            expectWhole(list, c.name);
        }
        ASSERT_EQ(list.itemTexts().size(), qsizetype(c.texts.size())) << c.name;
        EXPECT_EQ(list.extraColumns(), c.extraColumns) << c.name;
        EXPECT_TRUE(list.tableMode()) << c.name;
        for (size_t i = 0; i < c.texts.size(); ++i) {
            EXPECT_EQ(list.itemTexts().at(i), QString::fromUtf8(c.texts[i])) << c.name;
            for (size_t col = 0; col < c.cells[i].size(); ++col)
                EXPECT_EQ(list.itemCell(int(col), int(i)), QString::fromUtf8(c.cells[i][col])) << c.name;
        }
        // After a failing call the list goes on working: the next item is stored whole.
        ASSERT_TRUE(d.call(u"ListAddItem", {QStringLiteral("after"), QStringLiteral("kz")}).ok()) << c.name;
        expectWhole(list, c.name);
        EXPECT_EQ(list.itemKeys().last(), "kz");
        EXPECT_FALSE(list.tableMode()) << c.name;
    }
}

TEST(ChoosaListData, KeysListModeAndTheCellsThatListItemsKeep)
{
    ListRig rig;
    com::Dispatch &d = rig.d();
    input::ChoosaList &list = rig.list();
    EXPECT_EQ(list.lastItem(), -1);
    ASSERT_TRUE(d.call(u"ListAddItem", {QStringLiteral("one")}).ok());  // key omitted
    QVariantList args{QStringLiteral("two"), QStringLiteral("K2")};
    ASSERT_TRUE(d.call(u"ListAddItem", args).ok());
    EXPECT_EQ(list.itemKeys(), QStringList({"", "K2"}));
    EXPECT_EQ(args.at(1).toString(), "K2");  // by reference, left as it was
    EXPECT_FALSE(list.tableMode());

    ASSERT_TRUE(tableAdd(d, "'three','3a'", "K3").ok());
    EXPECT_TRUE(list.tableMode());
    EXPECT_EQ(list.extraColumns(), 1);
    EXPECT_EQ(list.itemCell(0, 2), "3a");
    EXPECT_EQ(list.itemCell(0, 0), "");  // the list items before have empty cells
    // A list item switches the whole list to one column and keeps the cells.
    ASSERT_TRUE(d.call(u"ListAddItem", {QStringLiteral("four"), QStringLiteral("K4")}).ok());
    EXPECT_FALSE(list.tableMode());
    EXPECT_EQ(list.itemCell(0, 2), "3a");
    EXPECT_EQ(list.lastItem(), 3);
    expectWhole(list, "mixed");
}

TEST(ChoosaListData, HiddenColumnsKeepOneSlotPerColumnAndRefuseNumbersBeyondSixteenBits)
{
    struct Step {
        const char *method;
        int column;
        int error;
        std::vector<short> hidden;  // HiddenColumns afterwards, slot 0 included
    };
    const Step steps[] = {
        {"HideList", 2, 0, {0, 2}},
        {"HideList", 2, 0, {0, 2}},          // stored once
        {"ShowList", 2, 0, {0, -1}},         // the slot is freed
        {"HideList", 2, 0, {0, -1, 2}},      // and a new one appended
        {"HideList", 40000, 6, {0, -1, 2}},  // overflow: nothing stored
        {"HideList", -32769, 6, {0, -1, 2}},
        {"HideList", 32767, 0, {0, -1, 2, 32767}},
        {"HideList", -32768, 0, {0, -1, 2, 32767, -32768}},
        {"ShowList", 7, 0, {0, -1, 2, 32767, -32768}},  // not hidden: nothing changes
        {"HideList", 0, 0, {0, -1, 2, 32767, -32768, 0}},  // slot 0 is no entry
        {"ShowList", 2, 0, {0, -1, -1, 32767, -32768, 0}},
        {"HideListEs", 1, 0, {0, -1, -1, 32767, -32768, 0}},  // no grid: nothing, no error
        {"ShowListEs", 99, 0, {0, -1, -1, 32767, -32768, 0}},
    };
    ListRig rig;
    for (const Step &s : steps) {
        const com::DispatchResult r = rig.d().call(QString::fromLatin1(s.method), {s.column});
        EXPECT_EQ(errorOf(r), s.error) << s.method << " " << s.column;
        EXPECT_EQ(rig.list().hiddenColumns(), QVector<short>(s.hidden.begin(), s.hidden.end()))
            << s.method << " " << s.column;
    }
    // With a grid the immediate forms act on it and pass over columns it lacks.
    rig.focusList();
    platform::FlexGrid *grid = rig.list().grid();
    ASSERT_TRUE(grid);
    ASSERT_TRUE(rig.d().call(u"HideListEs", {0}).ok());
    EXPECT_TRUE(grid->colHidden(0));
    ASSERT_TRUE(rig.d().call(u"ShowListEs", {0}).ok());
    EXPECT_FALSE(grid->colHidden(0));
    EXPECT_TRUE(rig.d().call(u"HideListEs", {5}).ok());
    EXPECT_TRUE(rig.d().call(u"ShowListEs", {-1}).ok());
}

TEST(ChoosaListData, ClearSetTextAndTheReadBacks)
{
    ListRig rig;
    com::Dispatch &d = rig.d();
    input::ChoosaList &list = rig.list();
    ASSERT_TRUE(tableAdd(d, "'a','b'", "ka").ok());
    ASSERT_TRUE(d.put(u"ShowTitle", true).ok());
    ASSERT_TRUE(d.put(u"SelectKey", "ka").ok());
    ASSERT_TRUE(d.put(u"value", 3).ok());
    ASSERT_TRUE(d.call(u"HideList", {1}).ok());
    rig.focusList();
    ASSERT_TRUE(list.grid());
    rig.takeNotifications();

    ASSERT_TRUE(d.call(u"Clear").ok());
    EXPECT_EQ(list.lastItem(), -1);
    expectWhole(list, "cleared");
    EXPECT_FALSE(list.tableMode());
    EXPECT_EQ(list.extraColumns(), 0);
    EXPECT_FALSE(d.get(u"ShowTitle").value.toBool());
    EXPECT_EQ(rig.takeNotifications(), QStringList({"ShowTitle"}));
    EXPECT_EQ(d.get(u"ListItems").value.value<QObject *>(), nullptr);  // the grid went
    EXPECT_EQ(d.get(u"Text").value.toString(), "");
    // The key, the row and the column settings stay.
    EXPECT_EQ(d.get(u"SelectKey").value.toString(), "ka");
    EXPECT_EQ(d.get(u"value").value.toInt(), 3);
    EXPECT_EQ(list.hiddenColumns(), QVector<short>({0, 1}));
    // A table call after Clear fixes the column count anew.
    ASSERT_TRUE(tableAdd(d, "'x','y','z'").ok());
    EXPECT_EQ(list.extraColumns(), 2);

    // setText: the text without the filter, no key, no row.
    list.filterTimer()->stop();
    ASSERT_TRUE(d.call(u"setText", {QStringLiteral("typed")}).ok());
    EXPECT_EQ(d.get(u"Text").value.toString(), "typed");
    EXPECT_EQ(d.get(u"SelectKey").value.toString(), "");
    EXPECT_EQ(d.get(u"value").value.toInt(), -1);
    EXPECT_EQ(rig.takeNotifications(), QStringList({"Value"}));
    EXPECT_FALSE(list.filterTimer()->isActive());
    EXPECT_FALSE(list.filterMuted());

    // Read-backs never fail: no cells were taken and no grid holds titles.
    for (int index : {-1, 0, 3}) {
        const com::DispatchResult cell = d.call(u"GetSelectCellText", {index});
        ASSERT_TRUE(cell.ok());
        EXPECT_EQ(cell.value.toString(), "");
        const com::DispatchResult title = d.call(u"GetTitleText", {index});
        ASSERT_TRUE(title.ok());
        EXPECT_EQ(title.value.toString(), "");
    }
}
