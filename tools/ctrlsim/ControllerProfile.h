#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace lumaro::ctrlsim {

// What makes one simulated controller differ from another: its identification and
// ratings, and the installation it sits in (panel, load, climate, battery history).
// Everything follows from the bus seed and the device's first address.
struct ControllerProfile {
    std::uint8_t maxSystemVoltage = 24;  // volts: 24, 48 or 96
    std::uint8_t ratedChargeCurrent = 20;  // amperes
    std::uint8_t ratedLoadCurrent = 20;  // amperes; 0 would mean no load output
    std::string model;  // 16 characters, blank-padded
    std::array<std::uint8_t, 3> hardwareVersion{};
    std::array<std::uint8_t, 3> softwareVersion{};
    std::array<std::uint8_t, 4> serialNumber{};

    int systemVoltage = 12;  // the battery bank: 12 or 24 V
    double panelPeakWatts = 240;
    double loadWatts = 25;
    double meanTemperature = 15;  // °C, daily mean of the site
    double temperatureSwing = 8;  // °C, half the day/night difference
    double cloudiness = 0.3;  // 0 clear sky .. 1 overcast
    double initialSoc = 70;  // per cent at midnight of day 0
    int operatingDays = 600;
    int overDischargeCount = 2;
    int fullChargeCount = 300;

    static ControllerProfile make(std::uint64_t seed, int identity);

    // Registers 0x000A .. 0x0019 of the product information; 0x001A is the address.
    std::array<std::uint16_t, 16> productInfoRegisters() const;
};

}  // namespace lumaro::ctrlsim
