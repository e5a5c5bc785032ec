#pragma once

namespace lumaro::core {

// What dialogs that need the bus for a while ask of the poller: pause and resume its
// one-second counter, and give up its serial port.
class PollerControl {
public:
    virtual ~PollerControl() = default;
    virtual void setCounterEnabled(bool on) = 0;
    virtual void closePort() = 0;
    // Idle seconds between poll cycles.
    virtual void setPollInterval(int seconds) = 0;
};

// The poller of this program run, or nullptr before it exists.
PollerControl *Poller();
void SetPoller(PollerControl *poller);

}  // namespace lumaro::core
