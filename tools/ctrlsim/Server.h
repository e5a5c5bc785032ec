#pragma once

#include "tools/ctrlsim/Bus.h"
#include "tools/ctrlsim/CommandInterpreter.h"
#include "tools/ctrlsim/FrameAssembler.h"
#include "tools/ctrlsim/Options.h"
#include "tools/ctrlsim/PseudoTerminal.h"
#include "tools/ctrlsim/SimClock.h"

#include <chrono>
#include <map>
#include <memory>
#include <string>

namespace lumaro::ctrlsim {

// The simulator's one thread: it listens on the pseudo-terminal, the command input and
// the stop signals, answers requests, sends replies when they are due, and makes noise
// on the line when the bus is told to.
class Server {
public:
    using Clock = std::chrono::steady_clock;

    // signalFd: readable when the simulator is to stop.
    Server(const Options &options, int signalFd);

    // Opens the line, makes the link, prints "ready PATH" and serves until a stop
    // signal; then removes the link. The exit status.
    int run();

private:
    bool setUp();
    void serve();
    int pollTimeoutMs(Clock::time_point now) const;
    void readLine(Clock::time_point now);
    void handleFrames(Clock::time_point now);
    void sendDue(Clock::time_point now);
    void makeNoise(Clock::time_point now);
    void readCommands();
    void write(const Bytes &bytes);

    Options m_options;
    int m_signalFd;
    SimClock m_clock;
    Bus m_bus;
    CommandInterpreter m_interpreter;
    FrameAssembler m_assembler;
    std::unique_ptr<PseudoTerminal> m_pty;
    std::multimap<Clock::time_point, Bytes> m_pending;
    Clock::time_point m_nextNoise;
    bool m_inputOpen = true;
    std::string m_inputBuffer;
};

}  // namespace lumaro::ctrlsim
