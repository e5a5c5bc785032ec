/*
 * Builds one station's overview row from a live-data reply. DecodeLiveDataBlock checks and splits
 * the reply, DescribeStatus turns the load flag, charging state and first fault word into the
 * overview's state texts, and the lifetime totals become number texts. kOverviewFields pairs each
 * of the twelve texts with the key of the column that shows it.
 */
#include "app/monitoring/OverviewRow.h"

#include "app/monitoring/DataBlocks.h"
#include "app/monitoring/StatusTexts.h"

namespace lumaro::monitoring {

// A member pointer per entry lets a caller fill a row by looping over this table.
const std::array<OverviewField, 12> kOverviewFields{{
    {"Device State", &OverviewRowTexts::device},
    {"Array State", &OverviewRowTexts::panel},
    {"Charging State", &OverviewRowTexts::charging},
    {"Battery State", &OverviewRowTexts::battery},
    {"Load State", &OverviewRowTexts::load},
    {"Charge Ah", &OverviewRowTexts::chargeAh},
    {"Discharge Ah", &OverviewRowTexts::dischargeAh},
    {"Charge KWh", &OverviewRowTexts::chargeKWh},
    {"Discharge KWh", &OverviewRowTexts::dischargeKWh},
    {"Total work days", &OverviewRowTexts::workDays},
    {"Batt.LVD times", &OverviewRowTexts::overDischargeTimes},
    {"Batt.chargefully times", &OverviewRowTexts::fullChargeTimes},
}};

std::optional<OverviewRowTexts> DecodeOverviewTexts(const core::Bytes &reply)
{
    const auto live = DecodeLiveDataBlock(reply);
    // A reply that DecodeLiveDataBlock rejects yields no row texts at all.
    if (!live)
        return std::nullopt;
    const StatusTexts states = DescribeStatus(Wording::Overview, live->loadOn, live->chargingState, live->faultWord);
    OverviewRowTexts texts;
    // The overview's device column shows the controller state.
    texts.device = states.controller;
    texts.panel = states.panel;
    texts.charging = states.charging;
    texts.battery = states.battery;
    texts.load = states.load;
    texts.chargeAh = QString::number(live->totalChargeAh);
    texts.dischargeAh = QString::number(live->totalDischargeAh);
    // The watt-hour totals fill the KWh columns as thousandths text.
    texts.chargeKWh = ThousandthsText(live->totalGeneratedWh);
    texts.dischargeKWh = ThousandthsText(live->totalConsumedWh);
    texts.workDays = QString::number(live->workDays);
    texts.overDischargeTimes = QString::number(live->overDischargeCount);
    texts.fullChargeTimes = QString::number(live->fullChargeCount);
    return texts;
}

}  // namespace lumaro::monitoring
