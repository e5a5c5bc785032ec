#pragma once

#include <functional>

namespace lumaro::test {

// Runs the event loop until the condition holds or the time is up; returns the
// condition's last value.
bool waitUntil(const std::function<bool()> &condition, int timeoutMs);

// Runs the event loop for the given time.
void spin(int ms);

}  // namespace lumaro::test

class QWidget;

namespace lumaro::test {

// Acts on the next modal window that opens (a dialog's exec() blocks the test until it
// closes): calls act with it once it is shown. A window that act leaves open is
// rejected after the deadline, so a failing test cannot hang on it.
void onNextModal(const std::function<void(QWidget *)> &act, int deadlineMs = 20000);

}  // namespace lumaro::test
