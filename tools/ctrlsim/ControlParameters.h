#pragma once

#include <array>
#include <cstdint>

namespace lumaro::ctrlsim {

// The 33 control registers 0xE001 .. 0xE021, with the load mode 0xE01D .. 0xE01F among
// them. Voltages are held per 12 V of battery in 0.1 V, as the controller keeps them
// whatever its system voltage.
class ControlParameters {
public:
    static constexpr std::uint16_t first = 0xE001;
    static constexpr int count = 33;
    static constexpr std::uint16_t loadModeFirst = 0xE01D;
    static constexpr int loadModeCount = 3;

    // Factory settings for a controller with the given rated charge current.
    ControlParameters(std::uint8_t ratedChargeCurrent, int systemVoltage);

    std::uint16_t at(std::uint16_t reg) const { return m_values[reg - first]; }
    void set(std::uint16_t reg, std::uint16_t value) { m_values[reg - first] = value; }
    static bool contains(std::uint16_t reg) { return reg >= first && reg < first + count; }

    void restoreFactory();

    double chargeCurrentLimit() const { return at(0xE001) / 100.0; }
    double capacityAh() const { return at(0xE002); }
    double overVoltage12() const { return at(0xE005) / 10.0; }
    double boostVoltage12() const { return at(0xE008) / 10.0; }
    double floatVoltage12() const { return at(0xE009) / 10.0; }
    double boostReturnVoltage12() const { return at(0xE00A) / 10.0; }
    double overDischargeReturnVoltage12() const { return at(0xE00B) / 10.0; }
    double lowVoltageAlarm12() const { return at(0xE00C) / 10.0; }
    double overDischargeVoltage12() const { return at(0xE00D) / 10.0; }
    int dischargeLimitSoc() const { return at(0xE00F) & 0xFF; }
    int loadWorkingMode() const { return at(0xE01D) & 0xFF; }
    int lightControlDelayMinutes() const { return at(0xE01E) & 0xFF; }
    double lightControlOnVoltage() const { return at(0xE01F) & 0xFF; }

private:
    std::array<std::uint16_t, count> m_values{};
    std::uint8_t m_ratedChargeCurrent;
    int m_systemVoltage;
};

// Load working modes (low byte of 0xE01D).
enum LoadMode : int {
    LightControl = 0,  // on from dusk to dawn
    // 1 .. 14: on from dusk for that many hours
    Manual = 15,  // follows the load switch register
    Debug = 16,
    AlwaysOn = 17,
};

}  // namespace lumaro::ctrlsim
