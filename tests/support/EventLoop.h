#pragma once

#include <functional>

namespace lumaro::test {

// Runs the event loop until the condition holds or the time is up; returns the
// condition's last value.
bool waitUntil(const std::function<bool()> &condition, int timeoutMs);

// Runs the event loop for the given time.
void spin(int ms);

}  // namespace lumaro::test
