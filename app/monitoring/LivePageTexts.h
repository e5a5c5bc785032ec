#pragma once

#include "app/monitoring/DataBlocks.h"

#include <QString>
#include <vector>

namespace lumaro::monitoring {

// The boxes of the live page that a live block fills.
enum class LiveField {
    PanelCurrent,           // Text2
    PanelVoltage,           // Text3
    PanelPower,             // Text4
    ChargingState,          // Text5
    BatteryVoltage,         // Text9
    ControllerTemperature,  // Text18
    BatteryCurrent,         // Text13
    StateOfCharge,          // Text11
    LoadVoltage,            // Text16
    LoadCurrent,            // Text17
    LoadPower,              // Text15
    LoadState,              // Text14
    BatteryTemperature,     // Text7
    BatteryState,           // Text10
    PanelState,             // Text6
    ControllerState,        // Text19
};

struct LiveFieldText {
    LiveField field;
    QString text;

    bool operator==(const LiveFieldText &) const = default;
};

// What the live page writes for one live block, in the order it writes it. The load
// state comes twice: first as on or off, then, after every other box, with the load
// fault that replaces it. The states are read from the second fault register in the
// live page's wording.
std::vector<LiveFieldText> LivePageTexts(const LiveData &data);

}  // namespace lumaro::monitoring
