#pragma once

#include "app/device/ControlParameterBlock.h"

#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace lumaro::device {

// The rules of the parameter dialog's current-value boxes, run when a box loses the
// keyboard focus: the range that the box's leading number must lie in (a bound that
// replaces an entry is written as a whole number), the values forced for some battery
// types, and the display form. Texts that are not numbers as a whole keep their text
// through a display form.

// The whole text as a number, or nullopt; the leading number of the text (0 for none).
std::optional<double> StrictValue(const QString &text);
double LenientValue(const QString &text);
// A computed value as its shortest decimal text (16.4, 12.1, 10.6).
QString NumberText(double value);

// Display forms: two decimals ("0.00") and a whole number ("0"), rounded half to even
// on the typed digits; a text that is not a number as a whole is returned unchanged.
QString TwoDecimalForm(const QString &text);
QString WholeForm(const QString &text);

enum class DisplayForm { None, TwoDecimals, Whole };
enum class Forced { Never, WhenGel, UnlessUser };

struct BoxRule {
    ParameterField field;
    double low;
    double high;
    Forced forced;
    const char16_t *forcedText;
    DisplayForm form;
};

// The range rows; the charge current and the temperature compensation have rules of
// their own (below).
extern const std::array<BoxRule, 17> kBoxRules;

struct RuleContext {
    QString batteryType;         // the battery-type list's text, "" while none is chosen
    QString ratedChargeCurrent;  // the rated charge current box, "" until it is known
};

// The text a box takes when it loses the focus.
QString LeaveRuleText(ParameterField field, const QString &text, const RuleContext &context);
// Only what an entry outside the box's range becomes (20 becomes 17.00, letters 7.00):
// a text inside the range stays exactly as it is, without display form, and no battery
// type forces a value. An empty text stays empty. The charge current's range is the
// rated charge current, so while that is unknown its text stays too. A settings file's
// values pass this, so a file gives back what was saved yet nothing out of range.
QString RangeRuleText(ParameterField field, const QString &text, const RuleContext &context);

// The temperature compensation: never above 0 (a positive entry gets a minus sign),
// never below -5, a whole number; "-0" is 0. Runs on every change of the box too.
QString TempCompRule(const QString &text);

// The reference of the charge current always repeats the rated charge current.
QString ReferenceCurrentText(const QString &ratedChargeCurrent);

// The boxes that follow from the boost voltage or the over-discharge voltage of a
// lithium battery, in the order they are set. Nothing when a source box does not hold
// a number as a whole: the derived boxes keep their values, and the source box itself
// is refused by the write.
using BoxChanges = std::vector<std::pair<ParameterField, QString>>;
BoxChanges BoostCoupling(const ParameterTexts &current);
BoxChanges OverDischargeCoupling(const ParameterTexts &current);

}  // namespace lumaro::device
