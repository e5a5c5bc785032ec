/*
 * Formats number texts for display by working on their digit strings alone, never on a
 * floating-point value. parseDecimal splits the text into sign, whole and fraction digits, and
 * parseFormat reads the format's grouping, least whole digits and decimals. formatNumberText then
 * cuts or pads the fraction, rounds, and rebuilds the whole part and the sign.
 */
#include "platform/grid/NumberDisplay.h"

#include <algorithm>
#include <optional>

namespace lumaro::platform {
namespace {

struct DecimalText {
    bool negative = false;
    QString whole;     // digits before the point, possibly empty
    QString fraction;  // digits after the point, possibly empty
};

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Accepts "5." and ".5" but not "." or "1e3": any character left after the digits, or no digit at
// all, gives nullopt.
std::optional<DecimalText> parseDecimal(QStringView text)
{
    text = text.trimmed();
    DecimalText number;
    qsizetype i = 0;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        number.negative = text[i++] == u'-';
    while (i < text.size() && isDigit(text[i]))
        number.whole += text[i++];
    if (i < text.size() && text[i] == u'.') {
        ++i;
        while (i < text.size() && isDigit(text[i]))
            number.fraction += text[i++];
    }
    if (i != text.size() || (number.whole.isEmpty() && number.fraction.isEmpty()))
        return std::nullopt;
    return number;
}

struct NumberFormat {
    bool grouping = false;
    int minWholeDigits = 0;
    int decimals = 0;
};

// Any "," before the point sets grouping, wherever it stands; after the point only "0" may follow,
// so a second "." fails.
std::optional<NumberFormat> parseFormat(QStringView format)
{
    if (format.isEmpty())
        return std::nullopt;
    NumberFormat parsed;
    bool afterPoint = false;
    for (QChar c : format) {
        if (c == u'.' && !afterPoint) {
            afterPoint = true;
        } else if (afterPoint) {
            if (c != u'0')
                return std::nullopt;
            ++parsed.decimals;
        } else if (c == u'0') {
            ++parsed.minWholeDigits;
        } else if (c == u',') {
            parsed.grouping = true;
        } else if (c != u'#') {
            return std::nullopt;
        }
    }
    return parsed;
}

// Adds one unit in the last place of a digit string; a carry out of the first digit
// prepends a "1".
void incrementDigits(QString &digits)
{
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        if (digits[i] != u'9') {
            digits[i] = QChar(digits[i].unicode() + 1);
            return;
        }
        digits[i] = u'0';
    }
    digits.prepend(u'1');
}

QString groupThousands(const QString &whole)
{
    QString grouped;
    for (qsizetype i = 0; i < whole.size(); ++i) {
        // A comma goes before each digit that starts a group of three counted from the right, so
        // "1234567" becomes "1,234,567".
        if (i > 0 && (whole.size() - i) % 3 == 0)
            grouped += u',';
        grouped += whole[i];
    }
    return grouped;
}

}  // namespace

bool isNumberText(QStringView text)
{
    return parseDecimal(text).has_value();
}

QString formatNumberText(QStringView text, QStringView format)
{
    const std::optional<NumberFormat> layout = parseFormat(format);
    const std::optional<DecimalText> number = parseDecimal(text);
    if (!layout || !number)
        return text.toString();

    QString fraction = number->fraction;
    // The digits now end at the last shown decimal: 1234.5 with three decimals gives "1234" + "5"
    // + "00", that is "1234500".
    QString digits = number->whole + fraction.left(layout->decimals);
    digits += QString(layout->decimals - qMin<qsizetype>(fraction.size(), layout->decimals), u'0');
    // Rounds half away from zero, since the sign is kept apart: "2.345" at two decimals gives
    // "234", then the dropped "5" makes it "235".
    if (fraction.size() > layout->decimals && fraction[layout->decimals] >= u'5')
        incrementDigits(digits);

    // A carry can lengthen the digits: "9.96" at one decimal gives "100", which splits into whole
    // "10" and fraction "0".
    QString whole = digits.left(digits.size() - layout->decimals);
    fraction = digits.right(layout->decimals);
    while (!whole.isEmpty() && whole.front() == u'0')
        whole.remove(0, 1);
    if (whole.size() < layout->minWholeDigits)
        whole.prepend(QString(layout->minWholeDigits - whole.size(), u'0'));
    if (layout->grouping)
        whole = groupThousands(whole);

    QString shown = whole;
    if (layout->decimals > 0)
        shown += u'.' + fraction;
    // Zero is judged after rounding, so "-0.001" at two decimals shows "0.00" without a sign.
    const bool zero = std::all_of(digits.cbegin(), digits.cend(), [](QChar c) { return c == u'0'; });
    if (number->negative && !zero)
        shown.prepend(u'-');
    return shown;
}

}  // namespace lumaro::platform
