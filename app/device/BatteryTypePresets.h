#pragma once

#include "app/device/ControlParameterBlock.h"

#include <QStringView>
#include <array>

namespace lumaro::device {

// What a battery type does to a control: disable it, enable it, or leave it as it is.
enum class Lock { Locked, Open, Unchanged };

// Where a preset text comes from: the table, or (type "LI") a box that was set before.
enum class PresetSource {
    Text,
    BoostPlus2,             // boost voltage + 2.0
    OverDischargePlus1,     // over-discharge voltage + 1.0
    OverDischargeMinusHalf, // over-discharge voltage - 0.5
};

struct PresetEntry {
    ParameterField field;
    const char16_t *text;  // a list entry for the lists
    PresetSource source;
    Lock lock;
};

// One battery type's column, in the order its entries are applied: each control gets
// its text, then its lock. "LI" sets the boost and over-discharge voltages before the
// boxes that follow from them.
struct BatteryTypePreset {
    const char16_t *type;
    std::array<PresetEntry, 20> entries;
};

extern const std::array<BatteryTypePreset, 5> kBatteryTypePresets;

// The column of a battery type (exact, case-sensitive); nullptr for any other text.
const BatteryTypePreset *PresetOf(QStringView type);

// The text an entry puts into its control, given the texts the controls hold now.
QString PresetText(const PresetEntry &entry, const ParameterTexts &current);

// The voltage boxes that the battery-type handler writes with two decimals, in order,
// after every change of the battery type.
inline constexpr std::array<ParameterField, 10> kTwoDecimalPass{
    ParameterField::ChargeLimitVolt, ParameterField::OverVolt,          ParameterField::EqualizeVolt,
    ParameterField::BoostVolt,       ParameterField::FloatVolt,         ParameterField::BoostReturnVolt,
    ParameterField::DischargeLimitVolt, ParameterField::OverDischargeReturnVolt, ParameterField::LowVoltAlarm,
    ParameterField::OverDischargeVolt};

}  // namespace lumaro::device
