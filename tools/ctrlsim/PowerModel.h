#pragma once

#include "tools/ctrlsim/ControlParameters.h"
#include "tools/ctrlsim/ControllerProfile.h"
#include "tools/ctrlsim/DailyRecord.h"
#include "tools/ctrlsim/Random.h"

#include <array>
#include <cstdint>

namespace lumaro::ctrlsim {

// The installation behind one controller, stepped in simulated time: a panel under a
// day/night sun curve with drifting clouds, a battery whose charge moves with charge and
// load current, a load switched by the load working mode, temperatures that follow the
// day, today's statistics and the lifetime totals. It renders the live register block.
class PowerModel {
public:
    static constexpr int liveCount = 35;  // registers 0x0100 .. 0x0122

    PowerModel(const ControllerProfile &profile, std::uint64_t seed);

    // Advances the model by dt seconds ending at the simulated time t (seconds since
    // midnight of day 0).
    void step(double t, double dt, const ControlParameters &params, bool loadSwitch);

    // Applies a changed load switch or load mode at once, without moving time.
    void settle(const ControlParameters &params, bool loadSwitch);

    std::array<std::uint16_t, liveCount> liveRegisters(bool loadSwitch) const;
    DailyRecord today() const;

    // Midnight: today's statistics start again from the present values.
    void startNewDay();
    void clearToday();

    double stateOfCharge() const { return m_soc; }
    bool loadOn() const { return m_loadOn; }

private:
    void updateLoad(double dt, const ControlParameters &params, bool loadSwitch,
                    double panelOpenVoltage);
    void updateFaults(double dt, const ControlParameters &params, double v12);
    void accumulate(double dt);

    const ControllerProfile &m_profile;
    Random m_random;
    double m_scale;  // battery voltage / 12 V

    double m_soc;
    double m_cloud;
    double m_batteryVoltage = 0;
    double m_chargeCurrent = 0;
    double m_loadCurrent = 0;
    double m_panelVoltage = 0;
    double m_panelOpenVoltage = 0;
    double m_panelPower = 0;
    double m_controllerTemperature = 20;
    double m_batteryTemperature = 20;
    int m_chargingState = 0;
    bool m_loadOn = false;
    double m_darkSeconds = 0;  // how long the panel has been dark without a break
    double m_loadOnSeconds = 0;  // how long the load has been on since dusk (timed mode)
    bool m_overDischarged = false;
    double m_underVoltageSeconds = 0;
    std::uint16_t m_faultBits = 0;

    struct Today {
        double minVoltage = 0, maxVoltage = 0;
        double maxChargeCurrent = 0, maxDischargeCurrent = 0;
        double maxChargePower = 0, maxDischargePower = 0;
        double chargeAh = 0, dischargeAh = 0, generatedWh = 0, consumedWh = 0;
    } m_today;

    int m_operatingDays;
    int m_overDischargeCount;
    int m_fullChargeCount;
    double m_totalChargeAh;
    double m_totalDischargeAh;
    double m_totalGeneratedWh;
    double m_totalConsumedWh;
};

}  // namespace lumaro::ctrlsim
