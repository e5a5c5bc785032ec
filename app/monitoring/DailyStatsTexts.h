#pragma once

#include "app/monitoring/DataBlocks.h"

#include <QString>
#include <array>

namespace lumaro::monitoring {

// The ten day statistics as the daily page's boxes and the history grid show them, in
// register order: battery voltages "0.0", currents "0.00", powers and ampere-hours as
// whole numbers, energies "0.000".
std::array<QString, 10> DailyStatsTexts(const DailyStats &stats);

}  // namespace lumaro::monitoring
