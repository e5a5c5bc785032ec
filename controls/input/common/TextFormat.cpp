#include "controls/input/common/TextFormat.h"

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
    const int e = int(text.indexOf(QLatin1Char('e')));
    const int exponent = text.mid(e + 1).toInt();
    QString mantissa = text.left(e).remove(QLatin1Char('.'));
    while (mantissa.size() > 1 && mantissa.endsWith(QLatin1Char('0')))
        mantissa.chop(1);
    Decimal d{mantissa, exponent + 1};
    // Round to `decimals` places after the point.
    const int keep = d.point + decimals;
    if (keep < 0)
        return {QStringLiteral("0"), 1};
    if (keep < d.digits.size()) {
        const bool up = d.digits.at(keep) >= QLatin1Char('5');
        d.digits.truncate(keep);
        int i = keep - 1;
        while (up && i >= 0) {
            if (d.digits[i] == QLatin1Char('9')) {
                d.digits[i] = QLatin1Char('0');
                --i;
            } else {
                d.digits[i] = QChar(d.digits[i].unicode() + 1);
                break;
            }
        }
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

bool isNumericMask(const QString &section)
{
    bool quoted = false;
    for (int i = 0; i < section.size(); ++i) {
        const QChar c = section.at(i);
        if (c == u'"') {
            quoted = !quoted;
            continue;
        }
        if (quoted)
            continue;
        if (c == u'\\') {
            ++i;
            continue;
        }
        if (c == u'0' || c == u'#')
            return true;
    }
    return false;
}

// One numeric section applied to a non-negative value.
QString formatNumber(double value, const QString &section, const QLocale &locale)
{
    // Parse the layout: integer placeholders, decimal placeholders, grouping, scaling,
    // percent and exponent; literals keep their places around the number.
    QString prefix, suffix;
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
    if (!point)
        scale += pendingCommas;
    if (percent)
        value *= 100;
    value /= std::pow(1000.0, scale);

    QString exponentText;
    if (scientific && value != 0) {
        const int shift = int(std::floor(std::log10(value))) - (intDigits > 0 ? intDigits - 1 : 0);
        value /= std::pow(10.0, shift);
        Decimal probe = toDecimal(value, decDigits);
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
    QString intPart = d.point > 0 ? d.digits.left(d.point).leftJustified(d.point, u'0') : QString();
    while (intPart.startsWith(u'0'))
        intPart.remove(0, 1);
    if (intPart.size() < intZeros)
        intPart = intPart.rightJustified(intZeros, u'0');
    QString decPart;
    for (int i = 0; i < decDigits; ++i) {
        const int index = d.point + i;
        decPart += index >= 0 && index < d.digits.size() ? d.digits.at(index) : QChar(u'0');
    }
    while (decPart.size() > decZeros && decPart.endsWith(u'0'))
        decPart.chop(1);
    if (grouping && intPart.size() > 3) {
        const QString separator = locale.groupSeparator();
        for (int i = int(intPart.size()) - 3; i > 0; i -= 3)
            intPart.insert(i, separator);
    }
    QString number = intPart;
    if (point)
        number += (decPart.isEmpty() && decDigits == 0 ? QString() : locale.decimalPoint()) + decPart;
    if (point && decDigits == 0)
        number += locale.decimalPoint();
    return prefix + number + exponentText + suffix;
}

}  // namespace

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
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString formatText(const QString &text, const QString &mask, const QLocale &locale)
{
    if (mask.isEmpty())
        return text;
    const QStringList sections = splitSections(mask);
    if (!isNumericMask(sections.first()))
        return text;
    const std::optional<double> value = readNumber(text, locale);
    if (!value)
        return text;
    const double v = *value;
    if (v < 0 && sections.size() >= 2 && !sections.at(1).isEmpty())
        return formatNumber(-v, sections.at(1), locale);
    if (v == 0 && sections.size() >= 3 && !sections.at(2).isEmpty())
        return formatNumber(0, sections.at(2), locale);
    const QString out = formatNumber(std::fabs(v), sections.first(), locale);
    // A negative number that rounds to zero shows no sign.
    if (v < 0) {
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
