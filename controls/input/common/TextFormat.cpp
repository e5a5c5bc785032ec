/*
 * Formats text through a format mask and reads numbers, dates and times typed as text. formatText
 * splits the mask into semicolon sections. When the first section holds unquoted 0 or #
 * placeholders, readNumber parses the text and formatNumber lays it out through the positive,
 * negative or zero section, rounding on decimal digits from toDecimal. Any other mask is a text
 * mask when it holds unquoted @, &, <, > or !. Otherwise it is a date mask when it holds date
 * letters and readDateTime can parse the text. Text that does not parse comes back unchanged.
 */
#include "controls/input/common/TextFormat.h"

#include <QRegularExpression>
#include <QStringList>
#include <cmath>

namespace lumaro::input {
namespace {

// A non-negative number as decimal digits with the position of the decimal point,
// rounded half away from zero at a given number of decimals.
struct Decimal {
    QString digits;  // without leading zeros, at least "0"
    int point = 0;   // digits before the decimal point
};

Decimal toDecimal(double value, int decimals)
{
    // Fifteen significant digits, as the platform shows doubles, so binary noise goes;
    // then round at the wanted place on the decimal text, half away from zero, so 2.5 and
    // 0.125 round as written.
    const QString text = QString::number(std::fabs(value), 'e', 14);
    // For a finite value the 'e' form is one digit, a point, fourteen digits, then e and the
    // exponent. So the exponent follows the e, and the mantissa is the digits with the point
    // removed.
    const int e = int(text.indexOf(QLatin1Char('e')));
    const int exponent = text.mid(e + 1).toInt();
    QString mantissa = text.left(e).remove(QLatin1Char('.'));
    while (mantissa.size() > 1 && mantissa.endsWith(QLatin1Char('0')))
        mantissa.chop(1);
    // point is the exponent plus one. For 1234.5 the text is "1.23450000000000e+03", giving digits
    // "12345" and point 4.
    Decimal d{mantissa, exponent + 1};
    // Round to `decimals` places after the point.
    const int keep = d.point + decimals;
    // Every digit lies past the rounding place, so the value rounds to zero. For example, 0.001 at
    // one decimal has point -2 and keep -1.
    if (keep < 0)
        return {QStringLiteral("0"), 1};
    // Rounds on the digit at index keep. For 2.5 at 0 decimals the digits are "25", point 1 and
    // keep 1, and the '5' turns "2" into "3".
    if (keep < d.digits.size()) {
        const bool up = d.digits.at(keep) >= QLatin1Char('5');
        d.digits.truncate(keep);
        int i = keep - 1;
        // A carry runs left through nines. For 9.96 at one decimal, "996" is truncated to "99" and
        // both nines become zeros.
        while (up && i >= 0) {
            if (d.digits[i] == QLatin1Char('9')) {
                d.digits[i] = QLatin1Char('0');
                --i;
            } else {
                d.digits[i] = QChar(d.digits[i].unicode() + 1);
                break;
            }
        }
        // A carry past the first digit prepends a 1 and moves the point right. So 9.96 becomes
        // "100" with point 2, that is 10.0. For 0.06 at one decimal keep is 0, truncation empties
        // the digits, and this gives "1" with point 0, that is 0.1.
        if (up && i < 0) {
            d.digits.prepend(QLatin1Char('1'));
            ++d.point;
        }
    }
    return d;
}

struct NumberSection {
    QString text;
};

QStringList splitSections(const QString &mask)
{
    // Splits on semicolons outside double quotes. A backslash keeps the next character, even a
    // semicolon, in the current section. For example, 0.00;(0.00);"zero" gives three sections.
    QStringList out;
    QString current;
    bool quoted = false;
    for (int i = 0; i < mask.size(); ++i) {
        const QChar c = mask.at(i);
        if (c == u'"')
            quoted = !quoted;
        if (c == u'\\' && i + 1 < mask.size()) {
            current += c;
            current += mask.at(++i);
            continue;
        }
        if (c == u';' && !quoted) {
            out << current;
            current.clear();
            continue;
        }
        current += c;
    }
    out << current;
    return out;
}

// Whether a character outside quotes and backslash escapes is one of the given ones.
bool hasUnquoted(const QString &mask, QStringView characters, bool ignoreCase = false)
{
    // A quote toggles quoting and an unquoted backslash skips the next character, so escaped
    // characters never count. With ignoreCase the character is lowered before the lookup, so the
    // given set must be lower-case.
    bool quoted = false;
    for (int i = 0; i < mask.size(); ++i) {
        const QChar c = mask.at(i);
        if (c == u'"') {
            quoted = !quoted;
        } else if (!quoted && c == u'\\') {
            ++i;
        } else if (!quoted && characters.contains(ignoreCase ? c.toLower() : c)) {
            return true;
        }
    }
    return false;
}

bool isNumericMask(const QString &section)
{
    return hasUnquoted(section, u"0#");
}

// One numeric section applied to a non-negative value.
QString formatNumber(double value, const QString &section, const QLocale &locale)
{
    // Parse the layout: integer placeholders, decimal placeholders, grouping, scaling,
    // percent and exponent; literals keep their places around the number.
    QString prefix, suffix;
    // intDigits and decDigits count all placeholders, and intZeros counts the 0s before the point.
    // decZeros is the position of the last 0 after the point, so "0.0#" has decZeros 1 and "0.#0"
    // has 2.
    int intZeros = 0, intDigits = 0, decZeros = 0, decDigits = 0;
    bool point = false, grouping = false, percent = false, scientific = false, expPlus = false;
    int expZeros = 0;
    int scale = 0;  // thousands scaling by commas right before the point or the end
    bool inNumber = false, afterNumber = false;
    int pendingCommas = 0;
    for (int i = 0; i < section.size(); ++i) {
        const QChar c = section.at(i);
        QString literal;
        if (c == u'"') {
            const int end = section.indexOf(u'"', i + 1);
            literal = section.mid(i + 1, (end < 0 ? section.size() : end) - i - 1);
            i = end < 0 ? section.size() : end;
        } else if (c == u'\\' && i + 1 < section.size()) {
            literal = section.at(++i);
        } else if (!scientific && (c == u'0' || c == u'#') && !afterNumber) {
            inNumber = true;
            // A comma groups only when a placeholder follows it, so "#,##0" groups. Commas still
            // pending at the point or the end scale the value instead.
            if (pendingCommas > 0) {
                grouping = true;
                pendingCommas = 0;
            }
            if (point) {
                ++decDigits;
                if (c == u'0')
                    decZeros = decDigits;
            } else {
                ++intDigits;
                if (c == u'0')
                    ++intZeros;
            }
            continue;
        } else if (c == u'.' && !point && !afterNumber) {
            point = true;
            inNumber = true;
            // Each comma right before the point divides by 1000, so "0,.00" shows 1234 as "1.23".
            scale += pendingCommas;
            pendingCommas = 0;
            continue;
        } else if (c == u',' && inNumber && !afterNumber) {
            ++pendingCommas;
            continue;
        } else if ((c == u'E' || c == u'e') && inNumber && i + 1 < section.size()
                   && (section.at(i + 1) == u'+' || section.at(i + 1) == u'-')) {
            scientific = true;
            expPlus = section.at(i + 1) == u'+';
            ++i;
            while (i + 1 < section.size() && (section.at(i + 1) == u'0' || section.at(i + 1) == u'#')) {
                if (section.at(i + 1) == u'0')
                    ++expZeros;
                ++i;
            }
            afterNumber = true;
            continue;
        } else {
            if (c == u'%')
                percent = true;
            literal = c;
        }
        // A literal after the number ends it: pending commas scale the value if no point came yet,
        // and the literal joins the suffix. Literals before any placeholder form the prefix.
        if (inNumber) {
            if (!point)
                scale += pendingCommas;
            pendingCommas = 0;
            afterNumber = true;
            suffix += literal;
        } else {
            prefix += literal;
        }
    }
    // Trailing commas also scale, so "0,," shows 1234567 as "1".
    if (!point)
        scale += pendingCommas;
    if (percent)
        value *= 100;
    // A % anywhere in the section multiplies by 100 before any scaling.
    value /= std::pow(1000.0, scale);

    QString exponentText;
    if (scientific && value != 0) {
        // shift leaves as many digits before the point as the mask has integer placeholders. For
        // 12345 with "0.00E+00" the shift is 4 and the value 1.2345.
        const int shift = int(std::floor(std::log10(value))) - (intDigits > 0 ? intDigits - 1 : 0);
        value /= std::pow(10.0, shift);
        Decimal probe = toDecimal(value, decDigits);
        // Rounding can add a digit. For 9.996 with "0.00E+00" the probe gives "1000" with point 2,
        // so the value becomes 0.9996 and the exponent 1, printed as "1.00E+01".
        if (probe.point > std::max(intDigits, 1)) {
            value /= 10;
            exponentText = QString::number(shift + 1);
        } else {
            exponentText = QString::number(shift);
        }
        const int e = exponentText.toInt();
        QString digits = QString::number(std::abs(e)).rightJustified(std::max(expZeros, 1), u'0');
        exponentText = QStringLiteral("E") + (e < 0 ? QStringLiteral("-") : (expPlus ? QStringLiteral("+") : QString()))
                       + digits;
    } else if (scientific) {
        exponentText = QStringLiteral("E") + (expPlus ? QStringLiteral("+") : QString())
                       + QString(std::max(expZeros, 1), u'0');
    }

    const Decimal d = toDecimal(value, decDigits);
    // leftJustified restores zeros toDecimal trimmed: 1200 has digits "12" and point 4, so the
    // integer part is "1200". A value below 1 leaves the integer part empty.
    QString intPart = d.point > 0 ? d.digits.left(d.point).leftJustified(d.point, u'0') : QString();
    while (intPart.startsWith(u'0'))
        intPart.remove(0, 1);
    // With no 0 before the point the integer part can stay empty, so "#.##" shows 0.5 as ".5".
    if (intPart.size() < intZeros)
        intPart = intPart.rightJustified(intZeros, u'0');
    QString decPart;
    for (int i = 0; i < decDigits; ++i) {
        const int index = d.point + i;
        // Places left of the first digit are zeros. For 0.05 the digits are "5" with point -1, so
        // two decimals give "05".
        decPart += index >= 0 && index < d.digits.size() ? d.digits.at(index) : QChar(u'0');
    }
    // Trailing zeros are dropped only down to the last 0 placeholder, so "0.0#" shows 2.5 as "2.5"
    // and 2 as "2.0".
    while (decPart.size() > decZeros && decPart.endsWith(u'0'))
        decPart.chop(1);
    // Separators go every three digits from the right, so "1234567" becomes "1,234,567" with a
    // comma separator.
    if (grouping && intPart.size() > 3) {
        const QString separator = locale.groupSeparator();
        for (int i = int(intPart.size()) - 3; i > 0; i -= 3)
            intPart.insert(i, separator);
    }
    QString number = intPart;
    // A mask with a point always shows it, even with no decimals left, so both "#.##" and "0."
    // show 5 as "5.".
    if (point)
        number += (decPart.isEmpty() && decDigits == 0 ? QString() : locale.decimalPoint()) + decPart;
    if (point && decDigits == 0)
        number += locale.decimalPoint();
    // For example, "#,##0.00" shows 1234.5 as "1,234.50" in an English locale.
    return prefix + number + exponentText + suffix;
}


bool hasTextPlaceholders(const QString &mask)
{
    return hasUnquoted(mask, u"@&<>!");
}

bool hasDateTokens(const QString &mask)
{
    return hasUnquoted(mask, u"ydmhnswq", true);
}

QString formatTextMask(const QString &text, const QString &mask)
{
    // Quoted runs, backslash escapes and all other characters become literal tokens. The
    // characters <, > and ! only set flags and take no place in the output.
    struct Token {
        QChar placeholder;  // '@', '&' or null for a literal
        QString literal;
    };
    QList<Token> tokens;
    bool lower = false, upper = false, leftToRight = false;
    for (int i = 0; i < mask.size(); ++i) {
        const QChar c = mask.at(i);
        if (c == u'"') {
            const int end = mask.indexOf(u'"', i + 1);
            tokens.append({QChar(), mask.mid(i + 1, (end < 0 ? mask.size() : end) - i - 1)});
            i = end < 0 ? int(mask.size()) : end;
        } else if (c == u'\\' && i + 1 < mask.size()) {
            tokens.append({QChar(), QString(mask.at(++i))});
        } else if (c == u'@' || c == u'&') {
            tokens.append({c, QString()});
        } else if (c == u'<') {
            lower = true;
        } else if (c == u'>') {
            upper = true;
        } else if (c == u'!') {
            leftToRight = true;
        } else {
            tokens.append({QChar(), QString(c)});
        }
    }
    // When a mask holds both < and >, lower case wins.
    QString source = lower ? text.toLower() : upper ? text.toUpper() : text;
    qsizetype placeholders = 0;
    for (const Token &t : tokens)
        placeholders += t.placeholder.isNull() ? 0 : 1;
    QString out;
    // Without placeholders the literals come first and the whole text follows them.
    if (placeholders == 0) {
        for (const Token &t : tokens)
            out += t.literal;
        return out + source;
    }
    // Left to right, the text fills placeholders from the front. An unfilled @ shows a space and
    // an unfilled & shows nothing. Leftover text is appended at the end.
    if (leftToRight) {
        qsizetype next = 0;
        for (const Token &t : tokens) {
            if (t.placeholder.isNull()) {
                out += t.literal;
            } else if (next < source.size()) {
                out += source.at(next++);
            } else if (t.placeholder == u'@') {
                out += u' ';
            }
        }
        out += source.mid(next);
        return out;
    }
    // Right to left: the text's last character goes to the last placeholder; what does
    // not fit stands before the first placeholder.
    qsizetype offset = source.size() - placeholders;  // index of the character for placeholder 0
    qsizetype slot = 0;
    bool first = true;
    for (const Token &t : tokens) {
        if (t.placeholder.isNull()) {
            out += t.literal;
            continue;
        }
        // Take the mask "@@@-@@@@". "1234567" gives "123-4567", and "123456789" gives
        // "12345-6789". "12345" gives "  1-2345", because indices -2 and -1 fall on unfilled @
        // placeholders that show spaces.
        if (first && offset > 0)
            out += source.left(offset);
        first = false;
        const qsizetype index = offset + slot++;
        if (index >= 0)
            out += source.at(index);
        else if (t.placeholder == u'@')
            out += u' ';
    }
    return out;
}

QString formatDateMask(const QDateTime &dt, const QString &mask, const QLocale &locale)
{
    const QDate date = dt.date();
    const QTime time = dt.time();
    // The separator is the first non-letter in the locale's short date format, so "dd.MM.yyyy"
    // gives ".". A format with no such character keeps "/".
    QString dateSeparator = QStringLiteral("/");
    for (QChar c : locale.dateFormat(QLocale::ShortFormat)) {
        if (!c.isLetter()) {
            dateSeparator = c;
            break;
        }
    }
    // AM/PM or A/P anywhere in the mask makes every hour twelve-hour, with 0 and 12 both shown as
    // 12.
    const bool twelveHour = mask.contains(QLatin1String("AM/PM"), Qt::CaseInsensitive)
                            || mask.contains(QLatin1String("A/P"), Qt::CaseInsensitive);
    const auto run = [&](int i, QChar c) {
        int n = 0;
        while (i + n < mask.size() && mask.at(i + n).toLower() == c)
            ++n;
        return n;
    };
    const auto pad = [](int v, int width) { return QString::number(v).rightJustified(width, u'0'); };
    QString out;
    bool lastWasHour = false;
    for (int i = 0; i < mask.size();) {
        const QChar c = mask.at(i);
        const QChar k = c.toLower();
        if (c == u'"') {
            const int end = mask.indexOf(u'"', i + 1);
            out += mask.mid(i + 1, (end < 0 ? mask.size() : end) - i - 1);
            i = end < 0 ? int(mask.size()) : end + 1;
            continue;
        }
        if (c == u'\\' && i + 1 < mask.size()) {
            out += mask.at(i + 1);
            i += 2;
            continue;
        }
        // The marker keeps the case of its first letter, so "am/pm" gives "pm" and "AM/PM" gives
        // "PM".
        if (mask.mid(i, 5).compare(QLatin1String("AM/PM"), Qt::CaseInsensitive) == 0) {
            const bool pm = time.hour() >= 12;
            const QString word = pm ? QStringLiteral("PM") : QStringLiteral("AM");
            out += mask.at(i).isUpper() ? word : word.toLower();
            i += 5;
            continue;
        }
        if (mask.mid(i, 3).compare(QLatin1String("A/P"), Qt::CaseInsensitive) == 0) {
            const QChar letter = time.hour() >= 12 ? u'P' : u'A';
            out += mask.at(i).isUpper() ? letter : letter.toLower();
            i += 3;
            continue;
        }
        // run counts the following letters of the same kind, ignoring case. A token letter
        // consumes its whole run.
        const int n = run(i, k);
        if (k == u'y') {
            // y gives the day of the year, yy two year digits, and yyy or more four digits.
            out += n >= 3 ? pad(date.year(), 4) : n == 2 ? pad(date.year() % 100, 2) : QString::number(date.dayOfYear());
            lastWasHour = false;
        } else if (k == u'm') {
            // After an hour token, m or mm means minutes. Only y, m, d, n and s clear lastWasHour,
            // so the literal in "hh:mm" keeps it set, while mmm always names the month.
            if (lastWasHour && n <= 2) {
                out += n == 2 ? pad(time.minute(), 2) : QString::number(time.minute());
            } else {
                out += n >= 4   ? locale.monthName(date.month(), QLocale::LongFormat)
                       : n == 3 ? locale.monthName(date.month(), QLocale::ShortFormat)
                       : n == 2 ? pad(date.month(), 2)
                                : QString::number(date.month());
            }
            lastWasHour = false;
        } else if (k == u'd') {
            out += n >= 4   ? locale.dayName(date.dayOfWeek(), QLocale::LongFormat)
                   : n == 3 ? locale.dayName(date.dayOfWeek(), QLocale::ShortFormat)
                   : n == 2 ? pad(date.day(), 2)
                            : QString::number(date.day());
            lastWasHour = false;
        } else if (k == u'h') {
            int hour = time.hour();
            if (twelveHour) {
                hour %= 12;
                if (hour == 0)
                    hour = 12;
            }
            out += n >= 2 ? pad(hour, 2) : QString::number(hour);
            lastWasHour = true;
        } else if (k == u'n') {
            out += n >= 2 ? pad(time.minute(), 2) : QString::number(time.minute());
            lastWasHour = false;
        } else if (k == u's') {
            out += n >= 2 ? pad(time.second(), 2) : QString::number(time.second());
            lastWasHour = false;
        } else if (k == u'w') {
            // Sunday is day 1; week 1 is the week that holds 1 January.
            const int weekday = date.dayOfWeek() % 7 + 1;
            if (n >= 2) {
                // jan1 is the weekday of 1 January, counting Sunday as 0. If 1 January is a
                // Wednesday (3), then 5 January, a Sunday, gives (4 + 3) / 7 + 1 = week 2.
                const int jan1 = QDate(date.year(), 1, 1).dayOfWeek() % 7;
                out += QString::number((date.dayOfYear() - 1 + jan1) / 7 + 1);
            } else {
                out += QString::number(weekday);
            }
        } else if (k == u'q') {
            // Months 1 to 3 give quarter 1, and months 10 to 12 give quarter 4.
            out += QString::number((date.month() - 1) / 3 + 1);
        } else if (c == u'/') {
            out += dateSeparator;
        } else if (c == u':') {
            out += QLatin1Char(':');
        } else {
            out += c;
        }
        // Token letters advance by their run; anything else advances by one character.
        i += (k == u'y' || k == u'm' || k == u'd' || k == u'h' || k == u'n' || k == u's' || k == u'w' || k == u'q') ? n : 1;
    }
    return out;
}

}  // namespace

// Accepts an optional sign, ASCII digits, one locale decimal point and one exponent. Group
// separators are allowed only after a digit and before the point or exponent. Anything else
// rejects the whole text. In a German locale "1.234,5" becomes "1234.5".
std::optional<double> readNumber(const QString &text, const QLocale &locale)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    const QString decimal = locale.decimalPoint();
    const QString group = locale.groupSeparator();
    QString plain;
    int i = 0;
    if (t.at(0) == u'+' || t.at(0) == u'-') {
        plain += t.at(0);
        ++i;
    }
    bool digits = false, point = false, exponent = false;
    for (; i < t.size(); ++i) {
        const QChar c = t.at(i);
        if (c.isDigit() && c.unicode() < 128) {
            plain += c;
            digits = true;
        } else if (!point && !exponent && t.mid(i, decimal.size()) == decimal) {
            plain += u'.';
            point = true;
            i += int(decimal.size()) - 1;
        } else if (!point && !exponent && digits && !group.isEmpty() && t.mid(i, group.size()) == group) {
            i += int(group.size()) - 1;
        } else if (!exponent && digits && (c == u'e' || c == u'E')) {
            exponent = true;
            plain += u'e';
            if (i + 1 < t.size() && (t.at(i + 1) == u'+' || t.at(i + 1) == u'-'))
                plain += t.at(++i);
            // The e, after its optional sign, must be followed by a digit, so "1e" and "1e+" are
            // refused.
            if (i + 1 >= t.size() || !t.at(i + 1).isDigit())
                return std::nullopt;
        } else {
            return std::nullopt;
        }
    }
    if (!digits)
        return std::nullopt;
    bool ok = false;
    const double value = plain.toDouble(&ok);
    // Exponents too large for a double, such as "1e999", are refused here.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString formatText(const QString &text, const QString &mask, const QLocale &locale)
{
    if (mask.isEmpty())
        return text;
    const QStringList sections = splitSections(mask);
    // Only the first section decides whether the mask is numeric.
    if (!isNumericMask(sections.first())) {
        if (hasTextPlaceholders(mask))
            return formatTextMask(text, mask);
        if (hasDateTokens(mask)) {
            if (const std::optional<QDateTime> dt = readDateTime(text, locale))
                return formatDateMask(*dt, mask, locale);
        }
        return text;
    }
    const std::optional<double> value = readNumber(text, locale);
    if (!value)
        return text;
    const double v = *value;
    // The negative section gets the magnitude, and its own literals supply any sign, so "0;(0)"
    // shows -5 as "(5)". An empty second section falls back to the first section with a minus.
    if (v < 0 && sections.size() >= 2 && !sections.at(1).isEmpty())
        return formatNumber(-v, sections.at(1), locale);
    // Only an exact zero uses the zero section; a value that merely rounds to zero uses the first.
    if (v == 0 && sections.size() >= 3 && !sections.at(2).isEmpty())
        return formatNumber(0, sections.at(2), locale);
    const QString out = formatNumber(std::fabs(v), sections.first(), locale);
    // A negative number that rounds to zero shows no sign.
    if (v < 0) {
        // For example, -0.004 with "0.00" gives "0.00" with no sign, while -0.006 gives "-0.01".
        bool allZero = true;
        for (QChar c : out) {
            if (c.isDigit() && c != u'0')
                allZero = false;
        }
        if (!allZero)
            return QStringLiteral("-") + out;
    }
    return out;
}

}  // namespace lumaro::input

namespace lumaro::input {
namespace {

// The order of year, month and day in the locale's short date format.
QString dateOrder(const QLocale &locale)
{
    // For example, "dd.MM.yyyy" gives "dmy". A format lacking any of the three letters falls back
    // to "mdy".
    const QString format = locale.dateFormat(QLocale::ShortFormat);
    QString order;
    for (QChar c : format) {
        const QChar k = c.toLower();
        if ((k == u'y' || k == u'm' || k == u'd') && !order.contains(k))
            order += k;
    }
    return order.size() == 3 ? order : QStringLiteral("mdy");
}

std::optional<QDate> readDate(const QString &s, const QLocale &locale)
{
    // The CJK form is year, month, day, with the day marker optional. The back-reference makes the
    // separated form use the same separator (-, / or .) both times.
    static const QRegularExpression chinese(QStringLiteral("^(\\d{1,4})年(\\d{1,2})月(\\d{1,2})日?$"));
    static const QRegularExpression separated(QStringLiteral("^(\\d{1,4})([-/.])(\\d{1,2})\\2(\\d{1,4})$"));
    int y = 0, m = 0, d = 0;
    bool twoDigitYear = false;
    if (const auto match = chinese.match(s); match.hasMatch()) {
        y = match.captured(1).toInt();
        m = match.captured(2).toInt();
        d = match.captured(3).toInt();
        twoDigitYear = match.captured(1).size() <= 2;
    } else if (const auto match = separated.match(s); match.hasMatch()) {
        const QString a = match.captured(1), b = match.captured(3), c = match.captured(4);
        // A first part of three or more digits is read as year-month-day whatever the locale says.
        if (a.size() >= 3) {
            y = a.toInt();
            m = b.toInt();
            d = c.toInt();
        } else {
            const QString order = dateOrder(locale);
            const QString parts[3] = {a, b, c};
            for (int i = 0; i < 3; ++i) {
                const int v = parts[i].toInt();
                if (order.at(i) == u'y') {
                    y = v;
                    twoDigitYear = parts[i].size() <= 2;
                } else if (order.at(i) == u'm') {
                    m = v;
                } else {
                    d = v;
                }
            }
        }
    } else {
        return std::nullopt;
    }
    // Two-digit years 00 to 29 go to the 2000s and 30 to 99 to the 1900s. So "5/6/07" in an mdy
    // locale is 6 May 2007.
    if (twoDigitYear)
        y += y < 30 ? 2000 : 1900;
    const QDate date(y, m, d);
    // QDate refuses impossible days such as 31 April. A year below 100 written with three or more
    // digits, as in "099-1-1", is refused here.
    if (!date.isValid() || y < 100)
        return std::nullopt;
    return date;
}

std::optional<QTime> readTime(const QString &s)
{
    // Reads hours and minutes, with optional seconds, by colons or the CJK hour, minute and second
    // markers. QTime refuses values such as 24:00 or 12:60.
    static const QRegularExpression colon(QStringLiteral("^(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?$"));
    static const QRegularExpression chinese(QStringLiteral("^(\\d{1,2})时(\\d{1,2})分(?:(\\d{1,2})秒)?$"));
    QRegularExpressionMatch match = colon.match(s);
    if (!match.hasMatch())
        match = chinese.match(s);
    if (!match.hasMatch())
        return std::nullopt;
    const QTime time(match.captured(1).toInt(), match.captured(2).toInt(),
                     match.captured(3).isEmpty() ? 0 : match.captured(3).toInt());
    if (!time.isValid())
        return std::nullopt;
    return time;
}

constexpr int kDayZeroYear = 1899;

}  // namespace

std::optional<qint32> toInt32(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    // Ties go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. The range is checked after
    // rounding, so 2147483647.5 rounds to 2147483648 and is refused.
    const double rounded = std::nearbyint(value);  // the default rounding: half to even
    if (rounded < -2147483648.0 || rounded > 2147483647.0)
        return std::nullopt;
    return qint32(rounded);
}

std::optional<QDateTime> readDateTime(const QString &text, const QLocale &locale)
{
    // simplified collapses whitespace runs, so the text holds a date and a time, or just one of
    // them. A blank text or a third part is refused.
    const QStringList parts = text.simplified().split(QLatin1Char(' '));
    if (parts.isEmpty() || parts.first().isEmpty() || parts.size() > 2)
        return std::nullopt;
    if (parts.size() == 2) {
        const auto date = readDate(parts.at(0), locale);
        const auto time = readTime(parts.at(1));
        if (!date || !time)
            return std::nullopt;
        return QDateTime(*date, *time);
    }
    // A lone part is tried as a date at midnight before it is tried as a time.
    if (const auto date = readDate(parts.first(), locale))
        return QDateTime(*date, QTime(0, 0));
    if (const auto time = readTime(parts.first()))
        return QDateTime(QDate(kDayZeroYear, 12, 30), *time);
    return std::nullopt;
}

// Only * is special, matching any run including an empty one. Every other character must match
// exactly, case included.
bool matchesPattern(const QString &text, const QString &pattern)
{
    // Greedy matching with backtracking to the last star.
    qsizetype t = 0, p = 0, star = -1, mark = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern.at(p) == u'*') {
            star = p++;
            mark = t;
        } else if (p < pattern.size() && pattern.at(p) == text.at(t)) {
            ++p;
            ++t;
        } else if (star >= 0) {
            // On a mismatch the last star takes one more character and matching resumes after it.
            // For "abcbd" against "a*bd", the b after the star fails at c, the star absorbs "bc",
            // and "bd" then matches.
            p = star + 1;
            t = ++mark;
        } else {
            return false;
        }
    }
    // Trailing stars match the empty rest, so an empty text matches only an empty or all-star
    // pattern.
    while (p < pattern.size() && pattern.at(p) == u'*')
        ++p;
    return p == pattern.size();
}

}  // namespace lumaro::input
