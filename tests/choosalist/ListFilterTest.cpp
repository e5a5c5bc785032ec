/*
 * Tests the list filter. TextMatcher compares typed text against one item text under a match
 * style. matchingItems applies FilterRules to items read through the callbacks of StoredItems and
 * returns the indices of the matching items in order. The local Table supplies the item texts and
 * per-item cells for these callbacks.
 */
#include "controls/input/pickora/ListFilter.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace lumaro::input;

namespace {

struct Table {
    QStringList texts;
    std::vector<QStringList> cells;  // per item

    StoredItems items() const
    {
        // The callbacks capture this, so the Table must outlive the StoredItems; run uses it
        // within one call. A column past an item's stored cells reads as an empty string, which is
        // why searching five columns is harmless.
        return {int(texts.size()), [this](int i) { return texts[i]; },
                [this](int c, int i) { return c < cells[i].size() ? cells[i][c] : QString(); }};
    }
};

std::vector<int> run(const Table &table, const QString &typed, FilterRules rules)
{
    return matchingItems(typed, rules, table.items());
}

}  // namespace

TEST(ListFilter, TextsMatchWhateverTheirCaseAndWidth)
{
    const struct {
        const char16_t *typed;
        const char16_t *text;
        int style;
        bool matches;
    } cases[] = {
        {u"ab", u"abc", ForAll, true},       {u"ab", u"cab", ForAll, true},    {u"ab", u"cab", ForLelt, false},
        {u"AB", u"abc", ForLelt, true},      {u"ab", u"CAB", ForAll, true},    {u"ａｂ", u"abc", ForLelt, true},
        {u"ab", u"ＡＢＣ", ForLelt, true},   {u"ｶ", u"カメラ", ForLelt, true},
        {u"ab", u"a b", ForAll, false},      {u"xy", u"abc", ForAll, false},   {u"", u"abc", ForLelt, true},
        {u"产品", u"新产品", ForAll, true},  {u"产品", u"新产品", ForLelt, false},
    };
    for (const auto &c : cases) {
        const TextMatcher matcher(QString::fromUtf16(c.typed), c.style);
        EXPECT_EQ(matcher.matches(QString::fromUtf16(c.text)), c.matches)
            << QString::fromUtf16(c.typed).toStdString() << " in " << QString::fromUtf16(c.text).toStdString();
    }
}

TEST(ListFilter, ItemsByStyleModeAndShownColumns)
{
    const Table table{{u"abc"_qs, u"cab"_qs, u"xyz"_qs, u"pen"_qs},
                      {{u"1"_qs, u"red"_qs}, {u"2"_qs, u"blue"_qs}, {u"3"_qs, u"abacus"_qs}, {u"4"_qs, u"tab"_qs}}};
    const auto hideText = [](int column) { return column == 0; };
    const auto hideSecond = [](int column) { return column == 2; };
    const struct {
        const char16_t *typed;
        FilterRules rules;
        std::vector<int> found;
        const char *what;
    } cases[] = {
        {u"ab", {ForAll, false, 2, {}, 0}, {0, 1}, "list, contains"},
        {u"ab", {ForLelt, false, 2, {}, 0}, {0}, "list, begins"},
        {u"ab", {ForAll, false, 2, hideText, 0}, {0, 1}, "list mode has no hidden columns"},
        {u"ab", {ForAll, true, 2, {}, 0}, {0, 1, 2, 3}, "table, further columns too"},
        {u"ab", {ForLelt, true, 2, {}, 0}, {0, 2}, "table, begins"},
        {u"ab", {ForAll, true, 1, {}, 0}, {0, 1}, "only the searched columns"},
        {u"ab", {ForAll, true, 2, hideText, 0}, {2, 3}, "hidden text column"},
        {u"ab", {ForAll, true, 2, hideSecond, 0}, {0, 1}, "hidden further column"},
        {u"ab", {ForLelt, true, 2, hideText, 0}, {0, 2}, "begins looks at hidden columns"},
        {u"ab", {ForAll, true, 5, {}, 0}, {0, 1, 2, 3}, "more searched columns than stored"},
        {u"ab", {ForAll, true, 2, {}, 3}, {0, 1, 2}, "capped"},
        {u"q", {ForAll, true, 2, {}, 0}, {}, "nothing"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(run(table, QString::fromUtf16(c.typed), c.rules), c.found) << c.what;
}

TEST(ListFilter, ManyItemsAreScannedOnceAndCapped)
{
    Table table;
    for (int i = 0; i < 100000; ++i) {
        table.texts << QStringLiteral("item %1").arg(i);
        table.cells.push_back({});
    }
    // Matches "item 9999" and "item 99990" to "item 99999", which makes 11.
    EXPECT_EQ(run(table, u"ITEM 9999"_qs, {ForAll, false, 0, {}, 0}).size(), 11u);
    // With a cap of 502, the result stops at 502 indices.
    EXPECT_EQ(run(table, u"item"_qs, {ForAll, false, 0, {}, 502}).size(), 502u);
    EXPECT_EQ(run(table, u"item 99999"_qs, {ForLelt, false, 0, {}, 502}), std::vector<int>{99999});
}
