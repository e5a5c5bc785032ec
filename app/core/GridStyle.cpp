/*
 * Gives data grids a common look and picks each column's alignment and format. FormatGrid sets
 * colours, border, selection and a fixed row height, may drop the data rows, then calls
 * FormatGridColumns. A column's key prefix decides its class; failing that, its trimmed header
 * title is matched against the serial title and a table of number words. The class then selects
 * alignment and format from kColumnLooks.
 */
#include "app/core/GridStyle.h"

#include "platform/grid/CellAlignment.h"
#include "platform/grid/FlexGrid.h"
#include "platform/grid/TitleWords.h"

namespace lumaro::core {
namespace {

using platform::FlexGrid;
using platform::TitleMatch;
using platform::TitleMatches;
using platform::TrimBlanks;

// The count of zeros written after the decimal point by NumberFormat.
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

struct TitleWord {
    TitleMatch match;
    QStringView word;
};

// Header words that mark a number column: counts, amounts, rates, prices, quantities
// and energy totals.
constexpr TitleWord kNumberTitleWords[] = {
    {TitleMatch::EndsWith, u"数"},       {TitleMatch::EndsWith, u"额"},       {TitleMatch::EndsWith, u"率"},
    {TitleMatch::EndsWith, u"价"},       {TitleMatch::EndsWith, u"量"},       {TitleMatch::EndsWith, u"(%)"},
    {TitleMatch::EndsWith, u"KWh"},      {TitleMatch::EndsWith, u"应收"},     {TitleMatch::EndsWith, u"已收"},
    {TitleMatch::EndsWith, u"未收"},     {TitleMatch::EndsWith, u"应付"},     {TitleMatch::EndsWith, u"已付"},
    {TitleMatch::EndsWith, u"合计"},     {TitleMatch::EndsWith, u"未付"},     {TitleMatch::BeginsWith, u"累计"},
    {TitleMatch::Contains, u"成本"},     {TitleMatch::Contains, u"值"},       {TitleMatch::Contains, u"数量"},
    {TitleMatch::Contains, u"投产量"},   {TitleMatch::Contains, u"百分比"},   {TitleMatch::Contains, u"税率"},
    {TitleMatch::Contains, u"保质期"},   {TitleMatch::Contains, u"安全库存"}, {TitleMatch::Contains, u"提前期"},
    {TitleMatch::Contains, u"期初"},     {TitleMatch::Contains, u"期末"},     {TitleMatch::Contains, u"剩余"},
    {TitleMatch::Contains, u"小时"},     {TitleMatch::Is, u"密度"},
};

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
    // Only 0 trims; any other value keeps every row.
    if (keepRows == 0)
        grid.setRows(grid.fixedRows());
    // Equal minimum and maximum fix every row at one height.
    grid.setRowHeightMax(300);
    grid.setRowHeightMin(300);
    grid.setAllowUserFreezing(3);
    FormatGridColumns(grid);
}

void FormatGridColumns(FlexGrid &grid)
{
    if (grid.fixedRows() == 0)
        return;
    // The title is the last fixed row: with two fixed rows, row 1.
    const int titleRow = grid.fixedRows() - 1;
    for (int c = 0; c < grid.cols(); ++c) {
        const QString title = grid.textMatrix(titleRow, c);
        const std::optional<ColumnClass> byKey = ClassifyColumnKey(grid.colKey(c));
        // The key wins over the title: key num_x gives a number column whatever the header says.
        const ColumnClass columnClass = byKey ? *byKey : ClassifyHeader(TrimBlanks(title));
        // Indexed by the enum value, so kColumnLooks must stay in the order Number, Serial, Text.
        const ColumnLook &look = kColumnLooks[columnClass];
        grid.setColAlignment(c, look.alignment);
        grid.setFixedAlignment(c, look.alignment);
        // Columns other than number columns get an empty format.
        grid.setColFormat(c, look.numberFormat ? NumberFormat() : QString());
    }
}

QString NumberFormat()
{
    // Gives #,##0.000.
    return QStringLiteral("#,##0.") + QString(kNumberDecimals, u'0');
}

std::optional<ColumnClass> ClassifyColumnKey(QStringView key)
{
    // Three spaces pad short keys so left(3) always has three characters: no becomes NO and
    // matches nothing, no.1 becomes NO. and gives a serial column.
    const QString prefix = (TrimBlanks(key).toString() + QStringLiteral("   ")).left(3).toUpper();
    for (const KeyPrefix &entry : kKeyPrefixes) {
        if (prefix == entry.prefix)
            return entry.columnClass;
    }
    return std::nullopt;
}

ColumnClass ClassifyHeader(QStringView title)
{
    // The serial title is tested first and must be exactly equal.
    if (title == kSerialTitle)
        return SerialColumn;
    // The first matching rule returns: a title ending in 价 is a number column; a title matching no
    // rule is text.
    for (const TitleWord &rule : kNumberTitleWords) {
        if (TitleMatches(title, rule.match, rule.word))
            return NumberColumn;
    }
    return TextColumn;
}

}  // namespace lumaro::core
