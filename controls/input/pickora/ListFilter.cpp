/*
 * Picks the indexes of the stored items that the typed text selects. TextMatcher brings the typed
 * text into comparable form once and each compared text on every call; matchingItems walks the
 * items in stored order, trying the item's text and then, in table mode, its searched cells.
 */
#include "controls/input/pickora/ListFilter.h"

namespace lumaro::input {

TextMatcher::TextMatcher(const QString &typed, int style)
    : m_typed(comparable(typed)), m_beginsOnly(style == ForLelt)
{
}

QString TextMatcher::comparable(const QString &text)
{
    return text.normalized(QString::NormalizationForm_KC).toCaseFolded();
}

bool TextMatcher::matches(const QString &text) const
{
    const QString form = comparable(text);
    return m_beginsOnly ? form.startsWith(m_typed) : form.contains(m_typed);
}

std::vector<int> matchingItems(const QString &typed, const FilterRules &rules, const StoredItems &items)
{
    const TextMatcher matcher(typed, rules.style);
    // ForLelt looks at a column whether or not the list shows it.
    const auto searched = [&rules](int gridColumn) {
        // A null hidden function counts as no column hidden.
        return rules.style == ForLelt || !rules.hidden || !rules.hidden(gridColumn);
    };
    // Outside table mode the text is always searched; in table mode it is searched only if grid
    // column 0 passes the same test as the further columns.
    const bool textSearched = !rules.tableMode || searched(0);
    const auto itemMatches = [&](int item) {
        if (textSearched && matcher.matches(items.text(item)))
            return true;
        if (!rules.tableMode)
            return false;
        // Further column c is grid column c + 1 in the hidden test.
        for (int c = 0; c < rules.searchColumns; ++c) {
            if (searched(c + 1) && matcher.matches(items.cell(c, item)))
                return true;
        }
        return false;
    };

    std::vector<int> found;
    for (int item = 0; item < items.count; ++item) {
        // The cap is checked before the next item is tested: with limit 2 the loop stops at the
        // first item after the second match.
        if (rules.limit > 0 && int(found.size()) >= rules.limit)
            break;
        if (itemMatches(item))
            found.push_back(item);
    }
    return found;
}

}  // namespace lumaro::input
