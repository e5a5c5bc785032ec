#pragma once

#include "tools/ctrlsim/Bytes.h"
#include "tools/ctrlsim/Controller.h"
#include "tools/ctrlsim/FaultInjector.h"
#include "tools/ctrlsim/Random.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lumaro::ctrlsim {

// One RS485 bus: the controllers wired to it, each at its own address, and the noise on
// the line. It turns a received frame into what goes back on the line.
class Bus {
public:
    Bus(std::uint64_t seed, double simTime);

    // Empty on success, else the reason.
    std::string addController(int address);
    bool removeController(int address);
    Controller *controller(int address);
    const Controller *controller(int address) const;
    std::vector<int> addresses() const;
    std::string changeAddress(int from, int to);

    // Every controller's simulation moves on to this simulated time.
    void syncTo(double simTime);
    double simTime() const { return m_time; }

    // A frame as received, CRC included. Only the addressed controller answers; the
    // broadcast address 0 and addresses nobody holds get no answer.
    std::vector<Transmission> handleFrame(const Bytes &frame);

    void setNoise(std::optional<int> periodMs) { m_noisePeriodMs = periodMs; }
    std::optional<int> noisePeriodMs() const { return m_noisePeriodMs; }
    // One burst of stray bytes (1 to 3).
    Bytes noiseBytes();

    // Frames with a good CRC seen on the line, whoever they were for.
    std::uint64_t framesSeen() const { return m_framesSeen; }
    const Bytes &lastFrame() const { return m_lastFrame; }
    // The same for the frames addressed to one address (0 to 255, held or not).
    std::uint64_t framesSeenFor(int address) const;
    const Bytes &lastFrameFor(int address) const;
    // Reads (function 03) addressed to one address that begin at one register: a test
    // tells the requests of one kind apart, e.g. identification reads from live reads.
    std::uint64_t readsSeen(int address, std::uint16_t firstRegister) const;

private:
    bool addressFree(int address) const;

    std::uint64_t m_seed;
    double m_time;
    std::vector<std::unique_ptr<Controller>> m_controllers;
    std::optional<int> m_noisePeriodMs;
    Random m_lineRandom;
    std::uint64_t m_framesSeen = 0;
    Bytes m_lastFrame;
    std::array<std::uint64_t, 256> m_framesFor{};
    std::array<Bytes, 256> m_lastFrameFor;
    std::map<std::pair<int, std::uint16_t>, std::uint64_t> m_readsSeen;
};

}  // namespace lumaro::ctrlsim
