/*
 * Parses typed decimal text into a sign and digit strings, then scales it by powers of ten without
 * floating point. StrictDecimal and LenientDecimal share readNumber, which accepts an optional
 * sign, digits, and a "." with more digits. ScaledRounded then shifts the decimal point and rounds
 * half to even.
 */
#include "app/device/DecimalText.h"

namespace lumaro::device {
namespace {

// 2^53 bounds every result; checking after each digit keeps whole * 10 within long long.
constexpr long long kLimit = 1LL << 53;

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Reads a number at `from`; the number of characters it takes, 0 when there is none.
int readNumber(QStringView text, int from, DecimalText &out)
{
    int i = from;
    DecimalText number;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        number.negative = text[i] == u'-';
        ++i;
    }
    const int intStart = i;
    while (i < text.size() && isDigit(text[i]))
        ++i;
    number.integerDigits = text.mid(intStart, i - intStart).toString();
    if (i < text.size() && text[i] == u'.') {
        int j = i + 1;
        while (j < text.size() && isDigit(text[j]))
            ++j;
        // A point counts only with a digit on at least one side: "7." and ".5" parse, while "."
        // alone does not.
        if (!number.integerDigits.isEmpty() || j > i + 1) {
            number.fractionDigits = text.mid(i + 1, j - i - 1).toString();
            i = j;
        }
    }
    // A bare sign is not a number, so nothing is consumed.
    if (number.integerDigits.isEmpty() && number.fractionDigits.isEmpty())
        return 0;
    out = number;
    return i - from;
}

}  // namespace

DecimalText LenientDecimal(QStringView text)
{
    int start = 0;
    while (start < text.size() && text[start].isSpace())
        ++start;
    DecimalText number;
    // The count is ignored: "12abc" gives 12, and text with no number leaves the default zero.
    readNumber(text, start, number);
    return number;
}

std::optional<DecimalText> StrictDecimal(QStringView text)
{
    const QStringView t = text.trimmed();
    DecimalText number;
    // The number must take up the whole trimmed text, so "12abc" and "1e3" fail.
    if (t.isEmpty() || readNumber(t, 0, number) != t.size())
        return std::nullopt;
    return number;
}

std::optional<long long> ScaledRounded(const DecimalText &number, int shift)
{
    QString digits = number.integerDigits + number.fractionDigits;
    int pointAt = static_cast<int>(number.integerDigits.size()) + shift;  // digits before the point
    // A negative shift moves the point left past all the digits, and leading zeros fill the gap.
    if (pointAt < 0) {
        digits.prepend(QString(-pointAt, u'0'));
        pointAt = 0;
    }
    if (pointAt > digits.size())
        digits.append(QString(pointAt - digits.size(), u'0'));

    long long whole = 0;
    for (int i = 0; i < pointAt; ++i) {
        whole = whole * 10 + (digits[i].unicode() - u'0');
        if (whole > kLimit)
            return std::nullopt;
    }
    // The rest decides the rounding: above, below or exactly a half.
    const QStringView rest = QStringView(digits).mid(pointAt);
    if (!rest.isEmpty()) {
        const int first = rest[0].unicode() - u'0';
        bool beyondFirst = false;
        for (int i = 1; i < rest.size(); ++i)
            beyondFirst = beyondFirst || rest[i] != u'0';
        // For "14.45" at shift 1, whole is 144 and rest is "5" with nothing after it; 144 is even,
        // so the result stays 144. "14.55" gives an odd 145, which rounds up to 146.
        const bool up = first > 5 || (first == 5 && (beyondFirst || whole % 2 == 1));
        if (up)
            ++whole;
    }
    if (whole > kLimit)
        return std::nullopt;
    // Rounding works on the magnitude before the sign is applied, so -144.5 gives -144.
    return number.negative ? -whole : whole;
}

}  // namespace lumaro::device
