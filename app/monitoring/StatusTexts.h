#pragma once

#include <QString>
#include <cstdint>

namespace lumaro::monitoring {

// The three places that put a controller's state into words, each with its own wording.
enum class Wording { Logger, Overview, LivePage };

struct StatusTexts {
    QString charging;
    QString battery;
    QString panel;
    QString controller;
    QString load;
};

// The charging-state text of the status word's low byte; empty from 7 on.
QString ChargingStateText(int code);

// The five texts for one reply: the load-output flag, the charging-state code and the
// fault register that the wording reads (the live page reads the second one).
StatusTexts DescribeStatus(Wording wording, bool loadOn, int chargingCode, std::uint16_t faults);

}  // namespace lumaro::monitoring
