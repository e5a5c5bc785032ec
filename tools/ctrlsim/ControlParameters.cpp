#include "tools/ctrlsim/ControlParameters.h"

namespace lumaro::ctrlsim {

namespace {

// Factory settings: a sealed lead-acid battery of 200 Ah, automatic system voltage, the
// load in manual mode. 0xE001 (charge current) follows the rating and is filled in below.
// The registers the operator program does not show (0xE015 .. 0xE01C, 0xE020 and the low
// bytes of 0xE003 and 0xE021) hold distinct values, so a write that fails to send them
// back unchanged shows.
constexpr std::uint16_t factory[ControlParameters::count] = {
    0x0000,  // E001 charge current, 0.01 A
    200,     // E002 battery capacity, Ah
    0xFF00,  // E003 system voltage Auto; low byte: the detected battery voltage
    0x0002,  // E004 battery type Sealed
    160,     // E005 over-voltage, 0.1 V
    155,     // E006 charge limit voltage
    146,     // E007 equalize voltage
    144,     // E008 boost voltage
    138,     // E009 float voltage
    132,     // E00A boost return voltage
    126,     // E00B over-discharge return voltage
    120,     // E00C low-voltage alarm
    111,     // E00D over-discharge voltage
    106,     // E00E discharge limit voltage
    0x641E,  // E00F full-charge SOC 100 %, discharge-limit SOC 30 %
    5,       // E010 over-discharge delay, s
    120,     // E011 equalize time, min
    120,     // E012 boost time, min
    30,      // E013 equalize interval, days
    3,       // E014 temperature compensation, mV/°C/2V (magnitude)
    0x0005, 0x000A, 0x0064, 0x0001, 0x001E, 0x0102, 0x0003, 0x0100,  // E015 .. E01C
    15,      // E01D load working mode: manual
    5,       // E01E light-control delay, min
    5,       // E01F light-control ON voltage, V
    0x0014,  // E020
    0x0001,  // E021 charge mode voltage compensation (bit 2 of the high byte clear)
};

}  // namespace

ControlParameters::ControlParameters(std::uint8_t ratedChargeCurrent, int systemVoltage)
    : m_ratedChargeCurrent(ratedChargeCurrent), m_systemVoltage(systemVoltage)
{
    restoreFactory();
}

void ControlParameters::restoreFactory()
{
    for (int k = 0; k < count; ++k)
        m_values[k] = factory[k];
    m_values[0] = static_cast<std::uint16_t>(m_ratedChargeCurrent * 100);
    m_values[2] = static_cast<std::uint16_t>(0xFF00 | (m_systemVoltage & 0xFF));
}

}  // namespace lumaro::ctrlsim
