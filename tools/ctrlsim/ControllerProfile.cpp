#include "tools/ctrlsim/ControllerProfile.h"

#include "tools/ctrlsim/Random.h"

#include <cstdio>

namespace lumaro::ctrlsim {

namespace {

struct Rating {
    std::uint8_t maxSystemVoltage;
    std::uint8_t chargeCurrent;
    std::uint8_t loadCurrent;
    int systemVoltage;
};

// A small family of models, from a 12 V street-light unit to a 48 V-capable one.
constexpr Rating ratings[] = {
    {24, 10, 10, 12},
    {24, 20, 20, 12},
    {24, 30, 20, 24},
    {48, 40, 20, 24},
    {48, 60, 30, 24},
    {96, 40, 20, 24},
};

}  // namespace

ControllerProfile ControllerProfile::make(std::uint64_t seed, int identity)
{
    Random random(Random::derive(seed, static_cast<std::uint64_t>(identity)));
    ControllerProfile p;
    const Rating &r = ratings[random.between(0, static_cast<int>(std::size(ratings)) - 1)];
    p.maxSystemVoltage = r.maxSystemVoltage;
    p.ratedChargeCurrent = r.chargeCurrent;
    p.ratedLoadCurrent = r.loadCurrent;
    p.systemVoltage = r.systemVoltage;

    char model[32];
    std::snprintf(model, sizeof model, "SC-MPPT%02u%02u", unsigned(r.maxSystemVoltage),
                  unsigned(r.chargeCurrent));
    p.model = model;
    p.model.resize(16, ' ');

    p.hardwareVersion = {1, static_cast<std::uint8_t>(random.between(0, 3)),
                         static_cast<std::uint8_t>(random.between(0, 12))};
    p.softwareVersion = {2, static_cast<std::uint8_t>(random.between(0, 15)),
                         static_cast<std::uint8_t>(random.between(0, 9))};
    p.serialNumber = {static_cast<std::uint8_t>(random.between(18, 26)),
                      static_cast<std::uint8_t>(random.between(1, 52)),
                      static_cast<std::uint8_t>(random.between(0, 99)),
                      static_cast<std::uint8_t>(identity % 100)};

    // About 85 % of the charge rating's power in panels, and a load that the panels can
    // carry on an average day.
    p.panelPeakWatts = r.chargeCurrent * (r.systemVoltage + 2.0) * (0.75 + 0.2 * random.uniform());
    p.loadWatts = p.panelPeakWatts * (0.06 + 0.05 * random.uniform());
    p.meanTemperature = -2 + 26 * random.uniform();
    p.temperatureSwing = 4 + 6 * random.uniform();
    p.cloudiness = 0.1 + 0.5 * random.uniform();
    p.initialSoc = 45 + 45 * random.uniform();
    p.operatingDays = random.between(400, 2400);
    p.overDischargeCount = random.between(0, 12);
    p.fullChargeCount = p.operatingDays / 2 + random.between(0, p.operatingDays / 3);
    return p;
}

std::array<std::uint16_t, 16> ControllerProfile::productInfoRegisters() const
{
    // The block is laid out in bytes that straddle register boundaries: the model starts
    // in the low byte of 0x000C, each version takes three bytes after a spare one.
    std::array<std::uint8_t, 32> b{};
    b[0] = maxSystemVoltage;
    b[1] = ratedChargeCurrent;
    b[2] = ratedLoadCurrent;
    for (int i = 0; i < 16; ++i)
        b[5 + i] = static_cast<std::uint8_t>(model[i]);
    for (int i = 0; i < 3; ++i) {
        b[21 + i] = hardwareVersion[i];
        b[25 + i] = softwareVersion[i];
    }
    for (int i = 0; i < 4; ++i)
        b[28 + i] = serialNumber[i];

    std::array<std::uint16_t, 16> registers{};
    for (int k = 0; k < 16; ++k)
        registers[k] = static_cast<std::uint16_t>(b[2 * k] << 8 | b[2 * k + 1]);
    return registers;
}

}  // namespace lumaro::ctrlsim
