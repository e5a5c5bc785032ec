#include "controls/input/pickora/ListColumns.h"

#include "platform/grid/CellAlignment.h"

namespace lumaro::input {
namespace {

enum class Match { Is, EndsWith, BeginsWith, Contains };

struct TitleRule {
    Match match;
    QStringView word;
    ColumnClass columnClass;
};

// Tried in order; the first rule that holds decides.
constexpr TitleRule kTitleRules[] = {
    {Match::Is, u"序号", SerialColumn},
    {Match::EndsWith, u"数", NumberColumn},
    {Match::EndsWith, u"额", NumberColumn},
    {Match::EndsWith, u"率", NumberColumn},
    {Match::EndsWith, u"价", NumberColumn},
    {Match::EndsWith, u"量", NumberColumn},
    {Match::Contains, u"成本", NumberColumn},
    {Match::BeginsWith, u"累计", NumberColumn},
    {Match::Contains, u"数量", NumberColumn},
    {Match::Contains, u"投产量", NumberColumn},
    {Match::Contains, u"百分比", NumberColumn},
    {Match::Contains, u"税率", NumberColumn},
    {Match::Is, u"密度", NumberColumn},
    {Match::Is, u"保质期", NumberColumn},
    {Match::Is, u"安全库存", NumberColumn},
    {Match::EndsWith, u"应收", NumberColumn},
    {Match::EndsWith, u"已收", NumberColumn},
    {Match::EndsWith, u"未收", NumberColumn},
    {Match::EndsWith, u"应付", NumberColumn},
    {Match::EndsWith, u"已付", NumberColumn},
    {Match::EndsWith, u"未付", NumberColumn},
    {Match::Contains, u"剩余", NumberColumn},
};

bool holds(const TitleRule &rule, QStringView title)
{
    switch (rule.match) {
    case Match::Is:
        return title == rule.word;
    case Match::EndsWith:
        return title.endsWith(rule.word);
    case Match::BeginsWith:
        return title.startsWith(rule.word);
    case Match::Contains:
        return title.contains(rule.word);
    }
    return false;
}

// Only the blank is trimmed, not tabs or full-width spaces.
QStringView trimBlanks(QStringView text)
{
    while (!text.isEmpty() && text.front() == u' ')
        text = text.sliced(1);
    while (!text.isEmpty() && text.back() == u' ')
        text.chop(1);
    return text;
}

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
        if (holds(rule, title))
            return rule.columnClass;
    }
    return TextColumn;
}

ColumnClass classifyColumn(QStringView key, QStringView title)
{
    if (key.compare(u"NUM", Qt::CaseInsensitive) == 0)
        return NumberColumn;
    return ClassifyTitle(trimBlanks(title));
}

ColumnLook columnLook(ColumnClass columnClass)
{
    return kColumnLooks[columnClass];
}

}  // namespace lumaro::input
