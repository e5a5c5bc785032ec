/*
 * Reads decimal numbers out of text by hand. numberLength measures a sign, digits and an optional
 * fraction. LenientNumber takes that prefix after leading blanks, while StrictNumber requires it
 * to fill the trimmed text. RoundHalfEven rounds and clamps the result to a long long.
 */
#include "app/core/NumberText.h"

#include <QString>
#include <cmath>

namespace lumaro::core {
namespace {

// Length of the number at the start of text (after position `from`), 0 when none.
int numberLength(QStringView text, int from)
{
    int i = from;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    int digits = 0;
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') {
        ++i;
        ++digits;
    }
    if (i < text.size() && text[i] == u'.') {
        int j = i + 1;
        int fraction = 0;
        while (j < text.size() && text[j] >= u'0' && text[j] <= u'9') {
            ++j;
            ++fraction;
        }
        // A dot with no digit on either side ends the number before the dot. For example, "5."
        // gives length 2, ".5" gives 2 and "-." gives 0.
        if (digits + fraction > 0) {
            digits += fraction;
            i = j;
        }
    }
    return digits > 0 ? i - from : 0;
}

int skipBlanks(QStringView text)
{
    int i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    return i;
}

}  // namespace

double LenientNumber(QStringView text)
{
    const int start = skipBlanks(text);
    const int len = numberLength(text, start);
    if (len == 0)
        return 0.0;
    // For example, "  12.5kg" gives start 2 and length 4, so the result is 12.5. Any trailing text
    // is ignored.
    return text.mid(start, len).toString().toDouble();
}

std::optional<double> StrictNumber(QStringView text)
{
    const QStringView t = text.trimmed();
    // There is no exponent form, so "1e5" has length 1 against a size of 3 and is refused.
    if (t.isEmpty() || numberLength(t, 0) != t.size())
        return std::nullopt;
    return t.toString().toDouble();
}

long long RoundHalfEven(double value)
{
    if (!std::isfinite(value))
        return 0;
    const double r = std::nearbyint(value);
    // NaN and infinity give 0. Results past ±9.2e18 are clamped to that bound, which lies inside
    // the long long range, so the cast below cannot overflow.
    if (r >= 9.2e18)
        return 9'200'000'000'000'000'000LL;
    if (r <= -9.2e18)
        return -9'200'000'000'000'000'000LL;
    return static_cast<long long>(r);
}

}  // namespace lumaro::core
