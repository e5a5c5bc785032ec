/*
 * Formats the ten day statistics for display: scaled values get a fixed count of decimals, and
 * whole-number registers are shown as plain integers.
 */
#include "app/monitoring/DailyStatsTexts.h"

namespace lumaro::monitoring {

std::array<QString, 10> DailyStatsTexts(const DailyStats &s)
{
    // The 'f' format keeps trailing zeros, so 3 with two decimals reads "3.00".
    const auto fixed = [](double value, int decimals) { return QString::number(value, 'f', decimals); };
    return {fixed(s.minBatteryVoltage, 1),   fixed(s.maxBatteryVoltage, 1), fixed(s.maxChargeCurrent, 2),
            fixed(s.maxDischargeCurrent, 2), QString::number(s.maxChargePower), QString::number(s.maxDischargePower),
            QString::number(s.chargeAh),     QString::number(s.dischargeAh),    fixed(s.generatedKWh, 3),
            fixed(s.consumedKWh, 3)};
}

}  // namespace lumaro::monitoring
