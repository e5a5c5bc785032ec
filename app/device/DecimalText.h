#pragma once

#include <QString>
#include <QStringView>
#include <optional>

namespace lumaro::device {

// A decimal number as the operator typed it, kept as its digits so that scaling it by
// a power of ten is exact: 14.45 × 10 is 144.5, not the 144.49999… that binary
// floating point would make of it.
struct DecimalText {
    bool negative = false;
    QString integerDigits;   // without leading sign; may be empty (".5")
    QString fractionDigits;  // may be empty ("7.")
};

// The leading decimal number of a text (blanks skipped, optional sign, "." as the
// decimal point); zero when the text does not begin with a number.
DecimalText LenientDecimal(QStringView text);

// The whole text (blanks around it allowed) as a decimal number; nullopt otherwise.
std::optional<DecimalText> StrictDecimal(QStringView text);

// The number times 10^shift, rounded to the nearest whole number with an exact half
// going to the even neighbour (144.5 → 144, 145.5 → 146). nullopt when the result
// does not fit in ±2^53.
std::optional<long long> ScaledRounded(const DecimalText &number, int shift);

}  // namespace lumaro::device
