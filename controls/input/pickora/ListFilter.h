#pragma once

#include <QString>
#include <functional>
#include <vector>

// Which of ChoosaList's stored items the typed text selects, without widgets.
namespace lumaro::input {

// ssShowListStyle: a text matches when it contains the typed text (ForAll) or begins
// with it (ForLelt).
enum ShowListStyle { ForAll = 0, ForLelt = 1 };

// Compares texts after NFKC normalisation and case folding, so that letter case and
// full-width against half-width forms make no difference.
class TextMatcher {
public:
    TextMatcher(const QString &typed, int style);
    bool matches(const QString &text) const;

    static QString comparable(const QString &text);

private:
    QString m_typed;
    bool m_beginsOnly;
};

// The stored items as the filter reads them: an item's text, and its further column
// (0 upwards) in table mode, the empty text where an item has no such column.
struct StoredItems {
    int count = 0;
    std::function<QString(int item)> text;
    std::function<QString(int column, int item)> cell;
};

struct FilterRules {
    int style = ForAll;
    bool tableMode = false;
    int searchColumns = 0;                    // further columns searched, from the first
    std::function<bool(int gridColumn)> hidden;  // grid column 0 is the text, c + 1 further column c
    int limit = 0;                            // at most this many items; 0 or less: no cap
};

// The indexes of the matching items, in stored order. In table mode an item matches by
// its text or, failing that, by one of its searched further columns; ForAll searches
// only columns that the list shows, ForLelt every searched column.
std::vector<int> matchingItems(const QString &typed, const FilterRules &rules, const StoredItems &items);

}  // namespace lumaro::input
