/*
 * Corrects a parameter text when its box is left or its range is checked, and derives other
 * voltages from the boost and over-discharge voltages. kBoxRules gives each box its range, whether
 * a fixed text replaces the entry for some battery types, and how the result is written. TempComp
 * and ChargeCurrent follow their own rules, checked ahead of the table. LeaveRuleText also applies
 * forced texts and the display form to in-range entries, whereas RangeRuleText keeps empty and
 * in-range text as it is. Each coupling returns a list of fields with their new texts for the
 * caller to apply.
 */
#include "app/device/ParameterRules.h"

#include "app/core/NumberText.h"
#include "app/device/DecimalText.h"

namespace lumaro::device {
namespace {

using F = ParameterField;

// The bounds in kBoxRules are whole numbers, so the cast only drops the fraction, e.g. 17 gives
// "17".
QString boundText(double bound)
{
    return QString::number(static_cast<long long>(bound));
}

QString applyForm(DisplayForm form, const QString &text)
{
    switch (form) {
    case DisplayForm::TwoDecimals:
        return TwoDecimalForm(text);
    case DisplayForm::Whole:
        return WholeForm(text);
    case DisplayForm::None:
        break;
    }
    return text;
}

const QString kGel = QStringLiteral("Gel");
const QString kUser = QStringLiteral("User");

}  // namespace

// The columns are the field, the low bound, the high bound, when a fixed text replaces the entry,
// that text, and the form of the result. For example, a Gel battery makes EqualizeVolt "15.20" and
// EqualizeTime "120", and any type but User makes FullSoc "100".
const std::array<BoxRule, 17> kBoxRules{{
    {F::OverVolt, 7, 17, Forced::Never, nullptr, DisplayForm::TwoDecimals},
    {F::ChargeLimitVolt, 7, 17, Forced::Never, nullptr, DisplayForm::TwoDecimals},
    {F::EqualizeVolt, 7, 17, Forced::WhenGel, u"15.2", DisplayForm::TwoDecimals},
    {F::BoostVolt, 7, 17, Forced::Never, nullptr, DisplayForm::TwoDecimals},
    {F::FloatVolt, 7, 17, Forced::Never, nullptr, DisplayForm::TwoDecimals},
    {F::BoostReturnVolt, 7, 17, Forced::Never, nullptr, DisplayForm::TwoDecimals},
    {F::OverDischargeReturnVolt, 7, 17, Forced::Never, nullptr, DisplayForm::TwoDecimals},
    {F::LowVoltAlarm, 7, 17, Forced::Never, nullptr, DisplayForm::TwoDecimals},
    {F::OverDischargeVolt, 7, 17, Forced::Never, nullptr, DisplayForm::TwoDecimals},
    {F::DischargeLimitVolt, 7, 17, Forced::Never, nullptr, DisplayForm::TwoDecimals},
    {F::EqualizeInterval, 0, 255, Forced::Never, nullptr, DisplayForm::None},
    {F::EqualizeTime, 0, 600, Forced::WhenGel, u"120", DisplayForm::None},
    {F::BoostTime, 10, 600, Forced::Never, nullptr, DisplayForm::None},
    {F::Capacity, 100, 3000, Forced::Never, nullptr, DisplayForm::None},
    {F::OverDischargeDelay, 1, 30, Forced::Never, nullptr, DisplayForm::None},
    {F::FullSoc, 0, 100, Forced::UnlessUser, u"100", DisplayForm::None},
    {F::DischargeLimitSoc, 0, 80, Forced::Never, nullptr, DisplayForm::None},
}};

std::optional<double> StrictValue(const QString &text)
{
    return core::StrictNumber(text);
}

double LenientValue(const QString &text)
{
    return core::LenientNumber(text);
}

QString NumberText(double value)
{
    // Fifteen significant digits hide the binary error of a sum or difference, so 14.4 - 1.2
    // prints as 13.2.
    return QString::number(value, 'g', 15);
}

QString TwoDecimalForm(const QString &text)
{
    // Text that is not a strict decimal, or that can't be scaled to hundredths, comes back
    // unchanged.
    const auto number = StrictDecimal(text);
    if (!number)
        return text;
    const auto hundredths = ScaledRounded(*number, 2);
    return hundredths ? FixedTwoDecimals(*hundredths, 100) : text;
}

QString WholeForm(const QString &text)
{
    const auto number = StrictDecimal(text);
    if (!number)
        return text;
    const auto whole = ScaledRounded(*number, 0);
    return whole ? QString::number(*whole) : text;
}

QString TempCompRule(const QString &text)
{
    QString result = text;
    // A positive entry turns negative: "3" gives "-3", and "8" gives "-8", which the check below
    // raises to "-5".
    if (LenientValue(result) > 0) {
        // A magnitude too large to write out ends at the lower bound all the same.
        const auto magnitude = ScaledRounded(LenientDecimal(result), 0);
        result = magnitude ? QStringLiteral("-") + QString::number(*magnitude) : QStringLiteral("-5");
    } else if (result == QStringLiteral("-0")) {
        result = QStringLiteral("0");
    }
    if (LenientValue(result) < -5)
        result = QStringLiteral("-5");
    return WholeForm(result);
}

QString ReferenceCurrentText(const QString &ratedChargeCurrent)
{
    return TwoDecimalForm(ratedChargeCurrent);
}

namespace {

const BoxRule *boxRuleOf(ParameterField field)
{
    for (const BoxRule &rule : kBoxRules)
        if (rule.field == field)
            return &rule;
    return nullptr;
}

// The bound an entry outside the box's range becomes; nullopt for an entry inside it.
std::optional<double> boundOutside(const BoxRule &rule, const QString &text)
{
    // For example, OverVolt "18" gives 17, which the form writes as "17.00", while "12" gives
    // nullopt.
    const double value = LenientValue(text);
    if (value < rule.low)
        return rule.low;
    if (value > rule.high)
        return rule.high;
    return std::nullopt;
}

}  // namespace

QString LeaveRuleText(ParameterField field, const QString &text, const RuleContext &context)
{
    if (field == F::TempComp)
        return TempCompRule(text);
    if (field == F::ChargeCurrent) {
        // Never above the rated charge current; no lower bound.
        QString result = text;
        // For example, with a rated current of "20", an entry of "25" becomes "20.00".
        if (LenientValue(context.ratedChargeCurrent) < LenientValue(result))
            result = context.ratedChargeCurrent;
        return TwoDecimalForm(result);
    }
    const BoxRule *rule = boxRuleOf(field);
    if (!rule)
        return text;
    const bool forced = (rule->forced == Forced::WhenGel && context.batteryType == kGel)
                        || (rule->forced == Forced::UnlessUser && context.batteryType != kUser);
    // A forced text wins over whatever was typed, even an in-range value.
    if (forced)
        return applyForm(rule->form, QString::fromUtf16(rule->forcedText));
    const std::optional<double> bound = boundOutside(*rule, text);
    return applyForm(rule->form, bound ? boundText(*bound) : text);
}

QString RangeRuleText(ParameterField field, const QString &text, const RuleContext &context)
{
    // An empty box is never changed here.
    if (text.isEmpty())
        return text;
    if (field == F::TempComp)
        return TempCompRule(text);
    if (field == F::ChargeCurrent) {
        // When no rated current is known, any charge current passes.
        if (context.ratedChargeCurrent.isEmpty() || LenientValue(text) <= LenientValue(context.ratedChargeCurrent))
            return text;
        return TwoDecimalForm(context.ratedChargeCurrent);
    }
    const BoxRule *rule = boxRuleOf(field);
    if (!rule)
        return text;
    const std::optional<double> bound = boundOutside(*rule, text);
    // An in-range entry keeps its exact text, without the display form.
    return bound ? applyForm(rule->form, boundText(*bound)) : text;
}

BoxChanges BoostCoupling(const ParameterTexts &current)
{
    const QString boost = textOf(current, F::BoostVolt);
    const auto boostValue = StrictValue(boost);
    if (!boostValue)
        return {};
    // The equalize and float voltages take the boost text as typed. The over-voltage is the boost
    // plus 2, e.g. "14.4" gives "16.40", and the charge limit is the boost in two-decimal form.
    BoxChanges changes{
        {F::EqualizeVolt, boost},
        {F::FloatVolt, boost},
        {F::OverVolt, TwoDecimalForm(NumberText(*boostValue + 2.0))},
        {F::ChargeLimitVolt, TwoDecimalForm(boost)},
    };
    // The float voltage now holds the boost text.
    const double floatValue = *boostValue;
    // A boost of 9 V or less makes the boost return equal to it; above that it is 1.2 V lower,
    // e.g. 14.4 gives "13.20".
    const QString boostReturn = floatValue <= 9.0 ? boost : NumberText(floatValue - 1.2);
    changes.emplace_back(F::BoostReturnVolt, TwoDecimalForm(boostReturn));
    return changes;
}

BoxChanges OverDischargeCoupling(const ParameterTexts &current)
{
    const QString overDischarge = textOf(current, F::OverDischargeVolt);
    const auto overDischargeValue = StrictValue(overDischarge);
    if (!overDischargeValue)
        return {};
    // The test reads the discharge limit as it stands, not the over-discharge voltage.
    // A limit that is no number (left empty by an import) takes the usual offset.
    const auto limit = StrictValue(textOf(current, F::DischargeLimitVolt));
    // For example, an over-discharge of "11.1" with a limit of "10.5" gives a limit of "10.60" and
    // an alarm of "12.10". With a limit of "8", the limit becomes "11.10".
    const QString dischargeLimit =
        limit && *limit <= 9.0 ? overDischarge : NumberText(*overDischargeValue - 0.5);
    return {
        {F::DischargeLimitVolt, TwoDecimalForm(dischargeLimit)},
        {F::LowVoltAlarm, TwoDecimalForm(NumberText(*overDischargeValue + 1.0))},
    };
}

}  // namespace lumaro::device
