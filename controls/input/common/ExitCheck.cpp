/*
 * Judges a non-empty text against an input mode's exit rule and says whether the text is shown
 * formatted afterwards. Numbers come from readNumber and dates from readDateTime. Only the integer
 * modes give an error verdict (Overflow), and only when toInt32 yields nothing for the number.
 */
#include "controls/input/common/ExitCheck.h"

#include "controls/input/common/TextFormat.h"
#include "platform/control/ControlErrors.h"

namespace lumaro::input {
namespace {

bool dateTextWithin(const QString &text, const QLocale &locale, int longest)
{
    // The length is counted without the surrounding blanks, but the untrimmed text is what gets
    // read.
    const qsizetype length = text.trimmed().size();
    if (length < 8 || length > longest)
        return false;
    const std::optional<QDateTime> value = readDateTime(text, locale);
    // A time alone falls on day zero (1899) and so passes the limit.
    return value && value->date() >= QDate(1753, 1, 1);
}

ExitVerdict overflow()
{
    return {false, control::error::Overflow, control::errorText(control::error::Overflow)};
}

}  // namespace

bool isDateText(const QString &text, const QLocale &locale)
{
    return dateTextWithin(text, locale, 11);
}

bool isDateTimeText(const QString &text, const QLocale &locale)
{
    return dateTextWithin(text, locale, 21);
}

ExitVerdict checkExitRule(ExitRule rule, const QString &text, const QLocale &locale, EMailRule email)
{
    // A plain verdict carries no error number and no error text.
    const auto verdict = [](bool valid) { return ExitVerdict{valid, 0, {}}; };
    switch (rule) {
    case ExitRule::None: return verdict(true);
    case ExitRule::PositiveInteger:
    case ExitRule::Integer: {
        const std::optional<double> number = readNumber(text, locale);
        if (!number)
            return verdict(false);
        const std::optional<qint32> whole = toInt32(*number);
        if (!whole)
            return overflow();
        // A fraction such as 2.5 fails, because it differs from the whole value toInt32 gives.
        // PositiveInteger also needs at least 1, so 0 fails there but passes Integer.
        const bool isWhole = double(*whole) == *number;
        return verdict(isWhole && (rule == ExitRule::Integer || *whole >= 1));
    }
    case ExitRule::RealNumber: return verdict(readNumber(text, locale).has_value());
    case ExitRule::PositiveNumber: {
        const std::optional<double> number = readNumber(text, locale);
        return verdict(number && *number > 0);
    }
    case ExitRule::NegativeNumber: {
        const std::optional<double> number = readNumber(text, locale);
        return verdict(number && *number < 0);
    }
    case ExitRule::EMail:
        // A second "@" fails at once; the last pattern then asks for a "." somewhere after the
        // single "@".
        if (matchesPattern(text, QStringLiteral("*@*@*")))
            return verdict(false);
        if (email == EMailRule::OneAtOneDotAfter && matchesPattern(text, QStringLiteral("*.*.*")))
            return verdict(false);
        return verdict(matchesPattern(text, QStringLiteral("*@*.*")));
    case ExitRule::Date: return verdict(isDateText(text, locale));
    case ExitRule::Time:
        // A time needs a colon or 时 and must still pass the date check, which a time alone passes
        // by falling on day zero.
        return verdict((matchesPattern(text, QStringLiteral("*:*")) || matchesPattern(text, QStringLiteral("*时*")))
                       && isDateText(text, locale));
    case ExitRule::DateTime: return verdict(isDateTimeText(text, locale));
    }
    // Reached only for a value outside the enum's named cases.
    return verdict(true);
}

bool formatsAfterValid(ExitRule rule)
{
    return rule == ExitRule::EMail || rule == ExitRule::Date || rule == ExitRule::Time || rule == ExitRule::DateTime
           || rule == ExitRule::None;
}

bool formatsAfterFailure(ExitRule rule)
{
    return rule == ExitRule::Date || rule == ExitRule::Time || rule == ExitRule::DateTime;
}

}  // namespace lumaro::input
