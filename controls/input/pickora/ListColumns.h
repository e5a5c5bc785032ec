#pragma once

#include <QString>
#include <QStringView>

// How ChoosaList's drop-down list aligns its columns, by column key and title.
namespace lumaro::input {

enum ColumnClass { NumberColumn = 0, SerialColumn = 1, TextColumn = 2 };

// The class of a column by its title, compared exactly: the serial-number title, number
// words (counts, amounts, rates, prices, quantities, costs, totals, receivables and
// payables, remainders), else text.
ColumnClass ClassifyTitle(QStringView title);

// A column keyed "num", in any case, holds numbers whatever its title; otherwise the
// title decides, blanks at both ends ignored.
ColumnClass classifyColumn(QStringView key, QStringView title);

struct ColumnLook {
    int alignment;       // of the data cells and of the title (the grid's alignment numbers)
    bool clearsFormat;   // the column's number format is emptied
};

ColumnLook columnLook(ColumnClass columnClass);

}  // namespace lumaro::input
