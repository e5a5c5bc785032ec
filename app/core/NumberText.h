#pragma once

#include <QStringView>
#include <optional>

namespace lumaro::core {

// The leading decimal number of a text: blanks skipped, an optional sign, digits with
// an optional "." fraction; 0 when the text does not begin with a number.
double LenientNumber(QStringView text);

// The whole text read as a decimal number (blanks around it allowed); nullopt on
// anything else.
std::optional<double> StrictNumber(QStringView text);

// To the nearest whole number, an exact half to the even neighbour (2.5 → 2, 3.5 → 4).
long long RoundHalfEven(double value);

}  // namespace lumaro::core
