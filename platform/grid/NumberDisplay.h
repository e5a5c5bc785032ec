#pragma once

#include <QString>
#include <QStringView>

namespace lumaro::platform {

// Whether a cell text is a plain decimal number: blanks around it, an optional sign,
// digits with an optional "." fraction, at least one digit.
bool isNumberText(QStringView text);

// A number text as a column's display format shows it. The format is made of "0",
// "#", "," and one ".": a "," before the point groups the whole part by thousands,
// the "0"s before the point are the least number of whole digits, and each "0" after
// it is one decimal ("#,##0.000" shows 1234.5 as 1,234.500). Rounding is decimal,
// half away from zero, on the digits of the text. A text that is not a number, an
// empty format or a format with other characters is shown as it is.
QString formatNumberText(QStringView text, QStringView format);

}  // namespace lumaro::platform
