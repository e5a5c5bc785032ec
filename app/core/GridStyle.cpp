#include "app/core/GridStyle.h"

#include "platform/grid/CellAlignment.h"
#include "platform/grid/FlexGrid.h"

namespace lumaro::core {
namespace {

using platform::FlexGrid;

constexpr int kNumberDecimals = 3;

struct KeyPrefix {
    QStringView prefix;
    ColumnClass columnClass;
};

constexpr KeyPrefix kKeyPrefixes[] = {
    {u"NUM", NumberColumn},
    {u"STR", TextColumn},
    {u"NO.", SerialColumn},
};

constexpr QStringView kSerialTitle = u"序号";

enum class Match { EndsWith, BeginsWith, Contains, Equals };

struct TitleWord {
    Match match;
    QStringView word;
};

// Header words that mark a number column: counts, amounts, rates, prices, quantities
// and energy totals.
constexpr TitleWord kNumberTitleWords[] = {
    {Match::EndsWith, u"数"},       {Match::EndsWith, u"额"},       {Match::EndsWith, u"率"},
    {Match::EndsWith, u"价"},       {Match::EndsWith, u"量"},       {Match::EndsWith, u"(%)"},
    {Match::EndsWith, u"KWh"},      {Match::EndsWith, u"应收"},     {Match::EndsWith, u"已收"},
    {Match::EndsWith, u"未收"},     {Match::EndsWith, u"应付"},     {Match::EndsWith, u"已付"},
    {Match::EndsWith, u"合计"},     {Match::EndsWith, u"未付"},     {Match::BeginsWith, u"累计"},
    {Match::Contains, u"成本"},     {Match::Contains, u"值"},       {Match::Contains, u"数量"},
    {Match::Contains, u"投产量"},   {Match::Contains, u"百分比"},   {Match::Contains, u"税率"},
    {Match::Contains, u"保质期"},   {Match::Contains, u"安全库存"}, {Match::Contains, u"提前期"},
    {Match::Contains, u"期初"},     {Match::Contains, u"期末"},     {Match::Contains, u"剩余"},
    {Match::Contains, u"小时"},     {Match::Equals, u"密度"},
};

bool matches(QStringView title, const TitleWord &rule)
{
    switch (rule.match) {
    case Match::EndsWith:
        return title.endsWith(rule.word);
    case Match::BeginsWith:
        return title.startsWith(rule.word);
    case Match::Contains:
        return title.contains(rule.word);
    case Match::Equals:
        return title == rule.word;
    }
    return false;
}

// Only the blank character is dropped, not tabs or full-width spaces.
QStringView trimBlanks(QStringView text)
{
    while (!text.isEmpty() && text.front() == u' ')
        text = text.sliced(1);
    while (!text.isEmpty() && text.back() == u' ')
        text.chop(1);
    return text;
}

struct ColumnLook {
    int alignment;
    bool numberFormat;
};

// By column class.
constexpr ColumnLook kColumnLooks[] = {
    {platform::kAlignLeftCenter, true},
    {platform::kAlignRightCenter, false},
    {platform::kAlignLeftCenter, false},
};

}  // namespace

void FormatGrid(FlexGrid &grid, std::int16_t keepRows)
{
    grid.setBackColorSel(0xF4E0D5);
    grid.setForeColorSel(0x404040);
    grid.setFocusRect(2);
    grid.setBackColor(0x80000005);
    grid.setBorderStyle(1);
    grid.setAppearance(2);
    grid.setAllowUserResizing(1);
    grid.setSelectionMode(3);
    grid.setBackColorBkg(0xFFFFFF);
    grid.setBackColorAlternate(0xF5F5F5);
    if (keepRows == 0)
        grid.setRows(grid.fixedRows());
    grid.setRowHeightMax(300);
    grid.setRowHeightMin(300);
    grid.setAllowUserFreezing(3);
    FormatGridColumns(grid);
}

void FormatGridColumns(FlexGrid &grid)
{
    if (grid.fixedRows() == 0)
        return;
    const int titleRow = grid.fixedRows() - 1;
    for (int c = 0; c < grid.cols(); ++c) {
        const QString title = grid.textMatrix(titleRow, c);
        const std::optional<ColumnClass> byKey = ClassifyColumnKey(grid.colKey(c));
        const ColumnClass columnClass = byKey ? *byKey : ClassifyHeader(trimBlanks(title));
        const ColumnLook &look = kColumnLooks[columnClass];
        grid.setColAlignment(c, look.alignment);
        grid.setFixedAlignment(c, look.alignment);
        grid.setColFormat(c, look.numberFormat ? NumberFormat() : QString());
    }
}

QString NumberFormat()
{
    return QStringLiteral("#,##0.") + QString(kNumberDecimals, u'0');
}

std::optional<ColumnClass> ClassifyColumnKey(QStringView key)
{
    const QString prefix = (trimBlanks(key).toString() + QStringLiteral("   ")).left(3).toUpper();
    for (const KeyPrefix &entry : kKeyPrefixes) {
        if (prefix == entry.prefix)
            return entry.columnClass;
    }
    return std::nullopt;
}

ColumnClass ClassifyHeader(QStringView title)
{
    if (title == kSerialTitle)
        return SerialColumn;
    for (const TitleWord &rule : kNumberTitleWords) {
        if (matches(title, rule))
            return NumberColumn;
    }
    return TextColumn;
}

}  // namespace lumaro::core
