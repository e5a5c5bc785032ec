/*
 * Defines the charge-parameter presets of five battery types and turns a preset entry into the
 * text its box shows. The three lead-acid presets come from one helper, while LI and User are
 * written out; every preset lists twenty entries of field, text, source and lock. PresetOf finds a
 * preset by its exact type name, and PresetText gives an entry's fixed text or computes it from
 * the current text of another field.
 */
#include "app/device/BatteryTypePresets.h"

#include "app/device/ParameterRules.h"

#include <optional>

namespace lumaro::device {
namespace {

using F = ParameterField;
using S = PresetSource;
constexpr Lock L = Lock::Locked;
constexpr Lock O = Lock::Open;

// The lead-acid types share their order and differ in values and locks.
constexpr BatteryTypePreset leadAcid(const char16_t *type, const char16_t *equalize, const char16_t *boost,
                                     const char16_t *equalizeTime, const char16_t *equalizeInterval, Lock lock)
{
    // Only the lock argument sets the voltage and time boxes: charge mode and both states of
    // charge are always locked, and capacity, temperature compensation and system voltage always
    // stay open.
    return {type,
            {{{F::ChargeMode, u"Volt.Comp.", S::Text, L},
              {F::Capacity, u"200", S::Text, O},
              {F::TempComp, u"-3", S::Text, O},
              {F::OverVolt, u"16.00", S::Text, lock},
              {F::EqualizeVolt, equalize, S::Text, lock},
              {F::BoostVolt, boost, S::Text, lock},
              {F::FloatVolt, u"13.80", S::Text, lock},
              {F::BoostReturnVolt, u"13.20", S::Text, lock},
              {F::FullSoc, u"100", S::Text, L},
              {F::SystemVoltage, u"Auto", S::Text, O},
              {F::BoostTime, u"120", S::Text, lock},
              {F::EqualizeTime, equalizeTime, S::Text, lock},
              {F::EqualizeInterval, equalizeInterval, S::Text, lock},
              {F::OverDischargeDelay, u"5", S::Text, lock},
              {F::DischargeLimitVolt, u"10.60", S::Text, lock},
              {F::OverDischargeReturnVolt, u"12.60", S::Text, lock},
              {F::LowVoltAlarm, u"12.00", S::Text, lock},
              {F::OverDischargeVolt, u"11.10", S::Text, lock},
              {F::DischargeLimitSoc, u"30", S::Text, L},
              {F::ChargeLimitVolt, u"15.50", S::Text, lock}}}};
}

}  // namespace

// Every lead-acid preset passes Locked. Gel sets equalize equal to boost at 14.20, with equalize
// time and interval 0. In LI, each derived entry comes after the entry it is computed from.
const std::array<BatteryTypePreset, 5> kBatteryTypePresets{{
    leadAcid(u"Gel", u"14.20", u"14.20", u"0", u"0", L),
    leadAcid(u"Flooded", u"14.80", u"14.60", u"120", u"30", L),
    leadAcid(u"Sealed", u"14.60", u"14.40", u"120", u"30", L),
    {u"LI",
     {{{F::ChargeMode, u"Volt.Comp.", S::Text, L},
       {F::Capacity, u"200", S::Text, Lock::Unchanged},
       {F::TempComp, u"0", S::Text, L},
       {F::EqualizeVolt, u"14.40", S::Text, L},
       {F::BoostVolt, u"14.40", S::Text, O},
       {F::FloatVolt, u"14.40", S::Text, L},
       {F::OverVolt, nullptr, S::BoostPlus2, L},
       {F::BoostReturnVolt, u"13.20", S::Text, L},
       {F::FullSoc, u"100", S::Text, L},
       {F::SystemVoltage, u"Auto", S::Text, O},
       {F::BoostTime, u"120", S::Text, L},
       {F::EqualizeTime, u"0", S::Text, L},
       {F::EqualizeInterval, u"0", S::Text, L},
       {F::OverDischargeDelay, u"5", S::Text, L},
       {F::OverDischargeVolt, u"11.10", S::Text, O},
       {F::OverDischargeReturnVolt, u"12.60", S::Text, O},
       {F::LowVoltAlarm, nullptr, S::OverDischargePlus1, L},
       {F::DischargeLimitVolt, nullptr, S::OverDischargeMinusHalf, L},
       {F::DischargeLimitSoc, u"30", S::Text, L},
       {F::ChargeLimitVolt, u"15.50", S::Text, L}}}},
    // "User" opens every box but the charge mode and the two states of charge.
    {u"User",
     {{{F::ChargeMode, u"Volt.Comp.", S::Text, L},
       {F::Capacity, u"200", S::Text, O},
       {F::TempComp, u"-3", S::Text, O},
       {F::OverVolt, u"16.00", S::Text, O},
       {F::EqualizeVolt, u"14.60", S::Text, O},
       {F::BoostVolt, u"14.40", S::Text, O},
       {F::FloatVolt, u"13.80", S::Text, O},
       {F::BoostReturnVolt, u"13.20", S::Text, O},
       {F::FullSoc, u"100", S::Text, L},
       {F::SystemVoltage, u"Auto", S::Text, O},
       {F::BoostTime, u"120", S::Text, O},
       {F::EqualizeTime, u"120", S::Text, O},
       {F::EqualizeInterval, u"30", S::Text, O},
       {F::OverDischargeDelay, u"5", S::Text, O},
       {F::DischargeLimitVolt, u"10.60", S::Text, O},
       {F::OverDischargeReturnVolt, u"12.60", S::Text, O},
       {F::LowVoltAlarm, u"12.00", S::Text, O},
       {F::OverDischargeVolt, u"11.10", S::Text, O},
       {F::DischargeLimitSoc, u"30", S::Text, L},
       {F::ChargeLimitVolt, u"15.50", S::Text, O}}}},
}};

// Compares the whole name, case included, so "li" finds nothing and gives nullptr. A hit points
// into the static table and stays valid for the run.
const BatteryTypePreset *PresetOf(QStringView type)
{
    for (const BatteryTypePreset &preset : kBatteryTypePresets)
        if (type == QStringView(preset.type))
            return &preset;
    return nullptr;
}

QString PresetText(const PresetEntry &entry, const ParameterTexts &current)
{
    // Reads the source field from the current texts, not from the preset, so a derived box follows
    // what its source box holds now. Text that StrictValue rejects gives an empty string.
    const auto derived = [&](F source, double delta) {
        const std::optional<double> base = StrictValue(textOf(current, source));
        return base ? NumberText(*base + delta) : QString();
    };
    switch (entry.source) {
    case S::Text:
        return QString::fromUtf16(entry.text);
    // With BoostVolt at 14.40, OverVolt becomes 16.4 as NumberText writes it.
    case S::BoostPlus2:
        return derived(F::BoostVolt, 2.0);
    // OverDischargeVolt 11.10 gives a low-voltage alarm of 12.1, and the case below gives a
    // discharge limit of 10.6.
    case S::OverDischargePlus1:
        return derived(F::OverDischargeVolt, 1.0);
    case S::OverDischargeMinusHalf:
        return derived(F::OverDischargeVolt, -0.5);
    }
    // Reached only for a source value that no case above names, and it gives an empty text.
    return {};
}

}  // namespace lumaro::device
