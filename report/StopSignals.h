#pragma once

#include <functional>

class QCoreApplication;

namespace lumaro::report {

// TERM, INT and HUP end a report run the way a failure does: the office it started quits
// and takes its profile, pipe and temporary files along. The signals are blocked in every
// thread and taken by a thread of its own, which cancels the statement the run waits on
// and closes a box the run shows; the run then stops at its next step (requested() is
// true) and main ends the office. A further signal while the run winds down ends the
// process at once; should the run not come back within a minute, the process ends anyway.
// Either way what is named to end at once (the office) ends first.
namespace stopSignals {

// Blocks the signals and starts the waiting thread; call first in main, before any other
// thread starts (threads inherit the blocked set).
void install();
// Whether one of the signals came, and which.
bool requested();
int signalNumber();
// The ODBC statement the run now waits on (nullptr: none); a signal cancels it.
void setRunningStatement(void *statement);
// The application whose boxes a signal closes (nullptr: none, or no longer). The waiting
// thread reaches the application only while it is named here.
void setApplication(QCoreApplication *application);
// What the signal thread runs before it ends the process at once (empty: nothing). It
// runs on that thread while the others go on, so it must be safe there.
void setEndAtOnce(std::function<void()> end);
// Ends the process by the signal that came, as its default action would.
[[noreturn]] void endBySignal();

}  // namespace stopSignals

// Names the running statement for the signals while it lives.
class RunningStatement {
public:
    explicit RunningStatement(void *statement) { stopSignals::setRunningStatement(statement); }
    ~RunningStatement() { stopSignals::setRunningStatement(nullptr); }
    RunningStatement(const RunningStatement &) = delete;
    RunningStatement &operator=(const RunningStatement &) = delete;
};

// Names the application for the signals from its construction until it is destroyed;
// made right after the application, it goes before it.
class ApplicationForSignals {
public:
    explicit ApplicationForSignals(QCoreApplication &application) { stopSignals::setApplication(&application); }
    ~ApplicationForSignals() { stopSignals::setApplication(nullptr); }
    ApplicationForSignals(const ApplicationForSignals &) = delete;
    ApplicationForSignals &operator=(const ApplicationForSignals &) = delete;
};

// Names, while it lives, what ends before the process when a signal ends it at once.
class EndAtOnceForSignals {
public:
    explicit EndAtOnceForSignals(std::function<void()> end) { stopSignals::setEndAtOnce(std::move(end)); }
    ~EndAtOnceForSignals() { stopSignals::setEndAtOnce({}); }
    EndAtOnceForSignals(const EndAtOnceForSignals &) = delete;
    EndAtOnceForSignals &operator=(const EndAtOnceForSignals &) = delete;
};

}  // namespace lumaro::report
