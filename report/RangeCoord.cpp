/*
 * Splits an A1 range at its first colon, then reads a column number from the leading capital
 * letters or a row number from what follows them.
 */
#include "report/RangeCoord.h"

#include "controls/reports/tabulo/FillRules.h"

namespace lumaro::report {
namespace {

bool isLetter(QChar c)
{
    return c >= u'A' && c <= u'Z';
}

int columnOf(QStringView reference)
{
    if (reference.isEmpty() || !isLetter(reference.at(0)))
        return 0;
    // 'A' is code 65, so A reads 1 and Z reads 26.
    const int first = reference.at(0).unicode() - 64;
    if (reference.size() < 2 || !isLetter(reference.at(1)))
        return first;
    // Two letters read in base 26: AB gives 1*26+2 = 28, and a third letter is not read.
    return first * 26 + (reference.at(1).unicode() - 64);
}

int rowOf(QStringView reference)
{
    for (int i = 0; i < 2 && !reference.isEmpty() && isLetter(reference.at(0)); ++i)
        reference = reference.mid(1);
    // Anything thrown while reading the number makes the row 0.
    try {
        return tabulo::roundToLong(tabulo::leadingNumber(reference));
    } catch (...) {
        return 0;
    }
}

}  // namespace

int GetRangeCoord(const QString &range, int part)
{
    const qsizetype colon = range.indexOf(u':');
    if (colon < 0)
        return 0;
    const QStringView first = QStringView(range).left(colon);
    const QStringView second = QStringView(range).mid(colon + 1);
    switch (part) {
    case 1: return columnOf(first);
    case 2: return rowOf(first);
    case 3: return columnOf(second);
    case 4: return rowOf(second);
    default: return 0;
    }
}

}  // namespace lumaro::report
