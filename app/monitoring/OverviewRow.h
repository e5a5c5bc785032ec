#pragma once

#include "app/core/FrameCodec.h"

#include <QString>
#include <array>
#include <optional>

namespace lumaro::monitoring {

// What one live-data reply shows in its station's overview row: the state texts in
// the overview's wording and the lifetime totals. The overview shows no live values.
struct OverviewRowTexts {
    QString device;
    QString panel;
    QString charging;
    QString battery;
    QString load;
    QString chargeAh;
    QString dischargeAh;
    QString chargeKWh;
    QString dischargeKWh;
    QString workDays;
    QString overDischargeTimes;
    QString fullChargeTimes;
};

// The row texts of a 73-byte live-data reply; nullopt for any other length. The
// states are read from the first fault register (0x0121) as received. Totals are
// unsigned 32-bit values, so totals of 2^31 and more show as they are.
std::optional<OverviewRowTexts> DecodeOverviewTexts(const core::Bytes &reply);

// The overview column (by its key) that shows each text.
struct OverviewField {
    const char *columnKey;
    QString OverviewRowTexts::*text;
};
extern const std::array<OverviewField, 12> kOverviewFields;

}  // namespace lumaro::monitoring
