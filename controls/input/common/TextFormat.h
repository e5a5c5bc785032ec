#pragma once

#include <QLocale>
#include <QString>
#include <optional>

// Reading numbers from text and writing values through a format mask, the subset of the
// platform's variant conversions the input controls use.
namespace lumaro::input {

// A number as the text gives it: blanks around it, a leading sign, digits with the
// locale's thousands separators, the locale's decimal separator and an exponent (E or
// e, with an optional sign). nullopt when the text is no number.
std::optional<double> readNumber(const QString &text, const QLocale &locale = QLocale::system());

// The text written through the mask. A numeric mask (0 # . , % E+ E- and literals,
// up to four sections separated by ";") applies to a text that reads as a number; any
// other text comes back unchanged.
QString formatText(const QString &text, const QString &mask, const QLocale &locale = QLocale::system());

}  // namespace lumaro::input
