#pragma once

#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>

namespace lumaro::platform {
class FlexGrid;
}

namespace lumaro::core {

// How a grid column shows its values.
enum ColumnClass : std::int16_t {
    NumberColumn = 0,  // left-aligned, NumberFormat()
    SerialColumn = 1,  // right-aligned, no format
    TextColumn = 2,    // left-aligned, no format
};

// Gives a data grid the common look, cuts it back to its fixed rows when keepRows is
// 0, and then sets every column's alignment and format (FormatGridColumns).
void FormatGrid(platform::FlexGrid &grid, std::int16_t keepRows);

// Each column's alignment, header alignment and display format, from its key or,
// failing that, from its header title (the text of the last fixed row). A grid
// without a fixed row is left alone.
void FormatGridColumns(platform::FlexGrid &grid);

// The display format of number columns: thousands separators and three decimals.
QString NumberFormat();

// The class a column key chooses by its first three characters, after blanks at both
// ends are dropped and letters made upper case: "NUM", "STR" or "NO.". nullopt leaves
// the choice to the header title.
std::optional<ColumnClass> ClassifyColumnKey(QStringView key);

// The class of a column by the words of its header title (exact, case-sensitive).
ColumnClass ClassifyHeader(QStringView title);

}  // namespace lumaro::core
