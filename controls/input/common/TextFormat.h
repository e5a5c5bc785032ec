#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <optional>

// Reading numbers from text and writing values through a format mask, the subset of the
// platform's variant conversions the input controls use. Without a locale they read and
// write in the process's (QLocale(): the system's unless the program set another).
namespace lumaro::input {

// A number as the text gives it: blanks around it, a leading sign, digits with the
// locale's thousands separators, the locale's decimal separator and an exponent (E or
// e, with an optional sign). nullopt when the text is no number.
std::optional<double> readNumber(const QString &text, const QLocale &locale = QLocale());

// A 32-bit whole number of a double: rounded to the nearest, an exact half to the even
// neighbour; nullopt beyond -2147483648 to 2147483647 (the Overflow error).
std::optional<qint32> toInt32(double value);

// A date, a time or both as the text gives them: Y-M-D, Y/M/D, Y年M月D日 or the
// locale's short date order (two-digit years 00-29 are 2000-2029, 30-99 1930-1999); a
// time h:m[:s] or h时m分[s秒]; a date and a time joined by a blank. A time alone falls
// on 30 December 1899, the platform's day zero. nullopt when the text is no date.
std::optional<QDateTime> readDateTime(const QString &text, const QLocale &locale = QLocale());

// "*" stands for any run of characters; every other character matches itself (case
// counts).
bool matchesPattern(const QString &text, const QString &pattern);

// The text written through the mask. A numeric mask (0 # . , % E+ E- and literals,
// up to four sections separated by ";") applies to a text that reads as a number; a
// date mask (yyyy yy mmmm mmm mm m dddd ddd dd d hh h nn n ss s AM/PM am/pm A/P w ww q,
// "/" and ":" as the locale's separators; weeks start on Sunday, week 1 holds 1
// January) to a text that reads as a date or time; a text mask (@ & < > !) to any
// text. Any other text comes back unchanged.
QString formatText(const QString &text, const QString &mask, const QLocale &locale = QLocale());

}  // namespace lumaro::input
