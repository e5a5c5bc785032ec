/*
 * Unit tests of the pure rule functions behind the dialog's boxes. They cover the two display
 * forms, and the leave and range rules for each field given a RuleContext of type and rated charge
 * current. They also cover the lithium couplings, which return box changes, and the battery-type
 * preset table with its lookup by name. No widgets take part: texts go in as strings and come back
 * as strings.
 */
#include "app/device/BatteryTypePresets.h"
#include "app/device/ParameterRules.h"

#include <gtest/gtest.h>

using namespace lumaro::device;
using F = ParameterField;

namespace {

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

}  // namespace

TEST(ParameterRules, DisplayForms)
{
    // For rounding, 14.455 gives 14.46 while 14.445 gives 14.44, and the whole form sends 2.5 to 2
    // and 3.5 to 4. Spaces are trimmed, "-0" loses its sign, and text that is not a number comes
    // back unchanged.
    const std::tuple<const char *, const char *, const char *> cases[] = {
        // text, two decimals, whole
        {"16", "16.00", "16"},       {"14.2", "14.20", "14"},   {"14.445", "14.44", "14"}, {"14.455", "14.46", "14"},
        {"-3", "-3.00", "-3"},       {"2.5", "2.50", "2"},      {"3.5", "3.50", "4"},      {"-0", "0.00", "0"},
        {"12abc", "12abc", "12abc"}, {"", "", ""},              {" 7 ", "7.00", "7"},      {"abc", "abc", "abc"}};
    for (const auto &[text, two, whole] : cases) {
        EXPECT_EQ(TwoDecimalForm(u(text)), u(two)) << text;
        EXPECT_EQ(WholeForm(u(text)), u(whole)) << text;
    }
}

TEST(ParameterRules, LeavingABox)
{
    struct Case {
        F field;
        const char *type;
        const char *rated;
        const char *typed;
        const char *shown;
    };
    // An empty type acts like a fixed type for full SOC, and temperature compensation clamps even
    // numbers too long for an integer to -5.
    const Case cases[] = {
        {F::FloatVolt, "Sealed", "", "", "7.00"},
        {F::FloatVolt, "Sealed", "", "20", "17.00"},
        {F::FloatVolt, "Sealed", "", "abc", "7.00"},
        {F::FloatVolt, "Sealed", "", "12abc", "12abc"},  // inside the range, no number as a whole
        {F::OverVolt, "Sealed", "", "7", "7.00"},
        {F::OverVolt, "Sealed", "", "17", "17.00"},
        {F::EqualizeVolt, "Gel", "", "14", "15.20"},
        {F::EqualizeVolt, "Sealed", "", "14", "14.00"},
        {F::Capacity, "Sealed", "", "50", "100"},
        {F::Capacity, "Sealed", "", "5000", "3000"},
        {F::BoostTime, "Sealed", "", "12.5", "12.5"},
        {F::BoostTime, "Sealed", "", "abc", "10"},
        {F::EqualizeTime, "Sealed", "", "abc", "abc"},
        {F::EqualizeTime, "Gel", "", "30", "120"},
        {F::EqualizeInterval, "Sealed", "", "300", "255"},
        {F::OverDischargeDelay, "Sealed", "", "0", "1"},
        {F::TempComp, "Sealed", "", "3", "-3"},
        {F::TempComp, "Sealed", "", "2.6", "-3"},
        {F::TempComp, "Sealed", "", "-7", "-5"},
        {F::TempComp, "Sealed", "", "-0", "0"},
        {F::TempComp, "Sealed", "", "", ""},
        {F::TempComp, "Sealed", "", "99999999999999999999", "-5"},
        {F::TempComp, "Sealed", "", "-99999999999999999999", "-5"},
        {F::ChargeCurrent, "Sealed", "20.00", "25", "20.00"},
        {F::ChargeCurrent, "Sealed", "20.00", "12.5", "12.50"},
        {F::ChargeCurrent, "Sealed", "20.00", "-1", "-1.00"},
        {F::ChargeCurrent, "Sealed", "", "5", ""},  // no rated current known yet
        {F::FullSoc, "Flooded", "", "50", "100"},
        {F::FullSoc, "", "", "50", "100"},
        {F::FullSoc, "User", "", "150", "100"},
        {F::FullSoc, "User", "", "-5", "0"},
        {F::DischargeLimitSoc, "User", "", "90", "80"},
    };
    // RuleContext is built in braces from the type and the rated current; an empty rated current
    // switches off the charge-current range, so "5" leaves as an empty text.
    for (const Case &c : cases)
        EXPECT_EQ(LeaveRuleText(c.field, u(c.typed), {u(c.type), u(c.rated)}), u(c.shown))
            << static_cast<int>(c.field) << " " << c.type << " '" << c.typed << "'";
}

// The range rule replaces only an entry outside the range: no value forced for a type,
// no display form on a text inside the range, and the charge current's range only once
// the rated charge current is known.
TEST(ParameterRules, TheRangeRuleReplacesOnlyWhatLiesOutside)
{
    struct Case {
        F field;
        const char *type;
        const char *rated;
        const char *text;
        const char *leaving;
        const char *range;
    };
    // For a Gel equalize voltage, the leave rule forces 15.20 whatever is typed, while the range
    // rule keeps "14.2" as typed and turns only 99 into 17.00.
    const Case cases[] = {
        {F::EqualizeVolt, "Gel", "20.00", "14.2", "15.20", "14.2"},
        {F::EqualizeVolt, "Gel", "20.00", "99", "15.20", "17.00"},
        {F::EqualizeTime, "Gel", "20.00", "0", "120", "0"},
        {F::EqualizeTime, "Gel", "20.00", "900", "120", "600"},
        {F::FullSoc, "Sealed", "20.00", "90", "100", "90"},
        {F::FullSoc, "Sealed", "20.00", "150", "100", "100"},
        {F::FullSoc, "", "20.00", "-5", "100", "0"},
        {F::OverVolt, "Sealed", "20.00", "99", "17.00", "17.00"},
        {F::OverVolt, "LI", "20.00", "16.4", "16.40", "16.4"},
        {F::FloatVolt, "User", "20.00", "abc", "7.00", "7.00"},
        {F::FloatVolt, "User", "20.00", "12abc", "12abc", "12abc"},
        {F::FloatVolt, "User", "20.00", "7", "7.00", "7"},
        {F::FloatVolt, "User", "20.00", "17.001", "17.00", "17.00"},
        {F::FloatVolt, "User", "20.00", "", "7.00", ""},  // an absent key stays empty
        {F::Capacity, "User", "20.00", "0", "100", "100"},
        {F::Capacity, "User", "20.00", "3000", "3000", "3000"},
        {F::BoostTime, "User", "20.00", "12.5", "12.5", "12.5"},
        {F::ChargeCurrent, "User", "20.00", "25", "20.00", "20.00"},
        {F::ChargeCurrent, "User", "20.00", "12.5", "12.50", "12.5"},
        {F::ChargeCurrent, "User", "20.00", "20", "20.00", "20"},
        {F::ChargeCurrent, "User", "", "25", "", "25"},  // rated current not read yet
        {F::TempComp, "User", "20.00", "3", "-3", "-3"},
        {F::TempComp, "User", "20.00", "-9", "-5", "-5"},
    };
    for (const Case &c : cases) {
        const RuleContext context{u(c.type), u(c.rated)};
        EXPECT_EQ(LeaveRuleText(c.field, u(c.text), context), u(c.leaving)) << c.type << " " << c.text;
        EXPECT_EQ(RangeRuleText(c.field, u(c.text), context), u(c.range)) << c.type << " " << c.text;
    }
}

TEST(ParameterRules, LithiumCouplings)
{
    // Takes the texts by value and returns the changed copy, so each call starts from the texts it
    // is given and applies the changes as the dialog would write them into boxes.
    const auto apply = [](ParameterTexts texts, const BoxChanges &changes) {
        for (const auto &[field, text] : changes)
            textOf(texts, field) = text;
        return texts;
    };
    ParameterTexts texts;
    textOf(texts, F::BoostVolt) = u("14.40");
    texts = apply(texts, BoostCoupling(texts));
    const std::pair<F, const char *> boost[] = {{F::EqualizeVolt, "14.40"}, {F::FloatVolt, "14.40"}, {F::OverVolt, "16.40"},
                                                {F::ChargeLimitVolt, "14.40"}, {F::BoostReturnVolt, "13.20"}};
    for (const auto &[field, text] : boost)
        EXPECT_EQ(textOf(texts, field), u(text)) << static_cast<int>(field);
    textOf(texts, F::BoostVolt) = u("8.50");
    EXPECT_EQ(textOf(apply(texts, BoostCoupling(texts)), F::BoostReturnVolt), u("8.50"));
    textOf(texts, F::BoostVolt) = u("17.00");
    // A boost of 17.00 yields an over-voltage of 19.00, above the 17.00 the Sealed over-voltage
    // rule allows, because the coupling does no clamping.
    EXPECT_EQ(textOf(apply(texts, BoostCoupling(texts)), F::OverVolt), u("19.00")) << "not clamped";
    textOf(texts, F::BoostVolt) = u("12abc");
    // A boost text that is not a number gives no changes at all, so no coupled box is touched.
    EXPECT_TRUE(BoostCoupling(texts).empty());

    struct OverDischarge {
        const char *overDischarge, *limitBefore, *limit, *alarm;
    };
    // The last case has no discharge limit yet and gets 10.60.
    const OverDischarge cases[] = {{"11.10", "10.60", "10.60", "12.10"},
                                   {"7.00", "10.60", "6.50", "8.00"},
                                   {"11.10", "8.00", "11.10", "12.10"},
                                   {"11.10", "", "10.60", "12.10"}};
    for (const OverDischarge &c : cases) {
        // A fresh ParameterTexts for each case keeps limits from earlier cases out.
        ParameterTexts t;
        textOf(t, F::OverDischargeVolt) = u(c.overDischarge);
        textOf(t, F::DischargeLimitVolt) = u(c.limitBefore);
        t = apply(t, OverDischargeCoupling(t));
        EXPECT_EQ(textOf(t, F::DischargeLimitVolt), u(c.limit)) << c.overDischarge << " / " << c.limitBefore;
        EXPECT_EQ(textOf(t, F::LowVoltAlarm), u(c.alarm)) << c.overDischarge;
    }
}

TEST(BatteryTypePresets, EveryTypeSetsTheSameControlsOnce)
{
    // Every preset must set each field exactly once, except the six fields excluded below, which
    // no type sets.
    for (const BatteryTypePreset &preset : kBatteryTypePresets) {
        std::array<int, kParameterFieldCount> seen{};
        for (const PresetEntry &entry : preset.entries)
            ++seen[static_cast<std::size_t>(entry.field)];
        for (int f = 0; f < kParameterFieldCount; ++f) {
            const auto field = static_cast<F>(f);
            const bool expected = field != F::ChargeCurrent && field != F::BatteryType && field != F::LoadWorkingMode
                                  && field != F::LightControlDelay && field != F::LightControlOnVoltage
                                  && field != F::Reserved;
            EXPECT_EQ(seen[f], expected ? 1 : 0) << QString::fromUtf16(preset.type).toStdString() << " field " << f;
        }
        // PresetOf must return the table's own entry, not a copy; its name match is
        // case-sensitive, so "li" finds nothing.
        EXPECT_EQ(PresetOf(QString::fromUtf16(preset.type)), &preset);
    }
    EXPECT_EQ(PresetOf(u"li"), nullptr);
    EXPECT_EQ(PresetOf(u""), nullptr);
}
