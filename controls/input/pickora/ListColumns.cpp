/*
 * Sorts a drop-down list column into a number, serial or text class, and maps that class to its
 * alignment and format clearing. classifyColumn checks the column key first, then trims the title
 * and hands it to ClassifyTitle. ClassifyTitle walks an ordered rule table and falls back to text.
 * columnLook indexes its look table by the enum's value, so the table order must follow the enum's
 * numbering.
 */
#include "controls/input/pickora/ListColumns.h"

#include "platform/grid/CellAlignment.h"
#include "platform/grid/TitleWords.h"

namespace lumaro::input {
namespace {

using platform::TitleMatch;
using platform::TitleMatches;
using platform::TrimBlanks;

// One title test: how the word is matched against the title, and the class the title gets when it
// matches.
struct TitleRule {
    TitleMatch match;
    QStringView word;
    ColumnClass columnClass;
};

// Tried in order; the first rule that holds decides.
constexpr TitleRule kTitleRules[] = {
    {TitleMatch::Is, u"序号", SerialColumn},
    {TitleMatch::EndsWith, u"数", NumberColumn},
    {TitleMatch::EndsWith, u"额", NumberColumn},
    {TitleMatch::EndsWith, u"率", NumberColumn},
    {TitleMatch::EndsWith, u"价", NumberColumn},
    {TitleMatch::EndsWith, u"量", NumberColumn},
    {TitleMatch::Contains, u"成本", NumberColumn},
    {TitleMatch::BeginsWith, u"累计", NumberColumn},
    {TitleMatch::Contains, u"数量", NumberColumn},
    {TitleMatch::Contains, u"投产量", NumberColumn},
    {TitleMatch::Contains, u"百分比", NumberColumn},
    {TitleMatch::Contains, u"税率", NumberColumn},
    {TitleMatch::Is, u"密度", NumberColumn},
    {TitleMatch::Is, u"保质期", NumberColumn},
    {TitleMatch::Is, u"安全库存", NumberColumn},
    {TitleMatch::EndsWith, u"应收", NumberColumn},
    {TitleMatch::EndsWith, u"已收", NumberColumn},
    {TitleMatch::EndsWith, u"未收", NumberColumn},
    {TitleMatch::EndsWith, u"应付", NumberColumn},
    {TitleMatch::EndsWith, u"已付", NumberColumn},
    {TitleMatch::EndsWith, u"未付", NumberColumn},
    {TitleMatch::Contains, u"剩余", NumberColumn},
};

// By column class.
constexpr ColumnLook kColumnLooks[] = {
    {platform::kAlignRightCenter, false},
    {platform::kAlignRightCenter, true},
    {platform::kAlignLeftCenter, true},
};

}  // namespace

ColumnClass ClassifyTitle(QStringView title)
{
    for (const TitleRule &rule : kTitleRules) {
        if (TitleMatches(title, rule.match, rule.word))
            return rule.columnClass;
    }
    return TextColumn;
}

ColumnClass classifyColumn(QStringView key, QStringView title)
{
    // The key is checked before the title, so a "num" key wins even over a serial-number title.
    if (key.compare(u"NUM", Qt::CaseInsensitive) == 0)
        return NumberColumn;
    return ClassifyTitle(TrimBlanks(title));
}

ColumnLook columnLook(ColumnClass columnClass)
{
    // The class indexes the table directly and must be 0 to 2. NumberColumn gives right alignment
    // with its format kept, SerialColumn right alignment with its format cleared, and TextColumn
    // left alignment with its format cleared.
    return kColumnLooks[columnClass];
}

}  // namespace lumaro::input
