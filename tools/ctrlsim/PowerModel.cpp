/*
 * Moves one controller's installation forward in simulated time and renders it as register words.
 * Each step drifts the cloud cover, takes the sun from the time of day, lets updateLoad switch the
 * load, picks a charging stage from the state of charge and derives voltages and temperatures;
 * updateFaults and accumulate then set the alarms, today's statistics and the lifetime totals.
 * Voltages are worked out for a 12 V battery and multiplied by m_scale.
 */
#include "tools/ctrlsim/PowerModel.h"

#include "tools/ctrlsim/SignMagnitude.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace lumaro::ctrlsim {

namespace {

constexpr double day = 86400;
constexpr double sunrise = 6 * 3600.0;
constexpr double sunset = 18 * 3600.0;
constexpr double converterEfficiency = 0.96;

enum ChargingState : int {
    NotCharging = 0,
    Mppt = 2,
    Boost = 4,
    Float = 5,
    CurrentLimited = 6,
};

enum FaultBit : std::uint16_t {
    OverDischarged = 1 << 0,
    OverVoltage = 1 << 1,
    UnderVoltageWarning = 1 << 2,
    ControllerOverTemperature = 1 << 5,
    BatteryOverTemperature = 1 << 6,
};

// Rounds and clamps to 0..65535, so a negative value becomes 0 and an oversized one 65535 instead
// of wrapping.
std::uint16_t word(double value)
{
    return static_cast<std::uint16_t>(std::clamp(std::lround(value), 0L, 65535L));
}

// Zero outside 06:00 to 18:00 and a sine arch between, raised to 1.3 to narrow it: at 09:00 the
// angle is π/4, sin gives 0.707 and the power 0.637; at noon it is 1.
double sunCurve(double tod)
{
    if (tod <= sunrise || tod >= sunset)
        return 0;
    return std::pow(std::sin(std::numbers::pi * (tod - sunrise) / (sunset - sunrise)), 1.3);
}

}  // namespace

PowerModel::PowerModel(const ControllerProfile &profile, std::uint64_t seed)
    : m_profile(profile),
      m_random(seed),
      m_scale(profile.systemVoltage / 12.0),
      m_soc(profile.initialSoc),
      m_cloud(profile.cloudiness),
      m_operatingDays(profile.operatingDays),
      m_overDischargeCount(profile.overDischargeCount),
      m_fullChargeCount(profile.fullChargeCount)
{
    const double nominal = 12.7 * m_scale;
    // The lifetime totals start as if each past day had 3.5 hours of full panel power and 12 hours
    // of load, turned into Ah at 12.7 V per 12 V.
    m_totalChargeAh = profile.operatingDays * profile.panelPeakWatts * 3.5 / nominal;
    m_totalDischargeAh = profile.operatingDays * profile.loadWatts * 12 / nominal;
    m_totalGeneratedWh = profile.operatingDays * profile.panelPeakWatts * 3.5;
    m_totalConsumedWh = profile.operatingDays * profile.loadWatts * 12;
    // Open-circuit voltage runs from 11.3 V at 0 % to 12.85 V at 100 % per 12 V; clearToday comes
    // after it so today's minimum and maximum start from this voltage.
    m_batteryVoltage = (11.3 + 1.55 * m_soc / 100) * m_scale;
    clearToday();
}

void PowerModel::step(double t, double dt, const ControlParameters &params, bool loadSwitch)
{
    const double tod = std::fmod(t, day);

    // A random walk of up to ±0.04 per step, pulled 1 % back towards the profile's cloudiness; at
    // the 0.95 clamp, clouds cut the sun by 76 %.
    m_cloud += (m_random.uniform() - 0.5) * 0.08 + (m_profile.cloudiness - m_cloud) * 0.01;
    m_cloud = std::clamp(m_cloud, 0.0, 0.95);
    const double sun = sunCurve(tod) * (1 - 0.8 * m_cloud);
    const double available = m_profile.panelPeakWatts * sun;
    const double openVoltage = 21.6 * m_scale * std::min(1.0, sun * 20);
    m_panelOpenVoltage = openVoltage;

    // At least 1 Ah, so the divisions by capacity below cannot divide by zero.
    const double capacity = std::max(1.0, params.capacityAh());
    const double limit = std::min<double>(params.chargeCurrentLimit(), m_profile.ratedChargeCurrent);
    const double ocv12 = 11.3 + 1.55 * m_soc / 100;

    // Runs before loadWatts because the m_loadOn it sets decides whether there is any load.
    updateLoad(dt, params, loadSwitch, openVoltage);
    const double loadWatts = m_loadOn ? m_profile.loadWatts * (0.97 + 0.06 * m_random.uniform()) : 0;

    // Bulk charging takes what the panel gives up to the current limit, absorption tapers
    // off towards full, float only keeps the battery topped up.
    const double fromPanel = available * converterEfficiency / std::max(1.0, m_batteryVoltage);
    double wanted;
    int state;
    // Below 85 % bulk charging asks for the full limit; up to 99.5 % the demand falls linearly, to
    // half the limit at 92.5 %; above that float holds 0.5 % of capacity, 0.5 A on 100 Ah.
    if (m_soc < 85) {
        wanted = limit;
        state = fromPanel > limit ? CurrentLimited : Mppt;
    } else if (m_soc < 99.5) {
        wanted = std::max(0.0, limit * (100 - m_soc) / 15);
        state = Boost;
    } else {
        wanted = capacity * 0.005;
        state = Float;
    }
    // Under 1 W of sun or with a zero limit nothing charges, whatever stage was picked.
    if (available < 1 || limit <= 0) {
        m_chargeCurrent = 0;
        state = NotCharging;
    } else {
        m_chargeCurrent = std::min(wanted, fromPanel);
    }
    // Counts each entry into float once, not each step spent there.
    if (state == Float && m_chargingState != Float)
        ++m_fullChargeCount;
    m_chargingState = state;

    // Charge current lifts the voltage by 0.6 V per C/10, so 10 A into 100 Ah adds 0.6 V; the
    // stage then caps it at the boost or float voltage.
    double v12 = ocv12 + 0.6 * m_chargeCurrent / (0.1 * capacity);
    if (state == Boost || state == Mppt || state == CurrentLimited)
        v12 = std::min(v12, params.boostVoltage12());
    if (state == Float)
        v12 = std::min(v12, params.floatVoltage12());
    // Load current comes from the voltage before the load's own sag of 0.4 V per C/10.
    m_loadCurrent = loadWatts / std::max(1.0, v12 * m_scale);
    v12 -= 0.4 * m_loadCurrent / (0.1 * capacity);
    m_batteryVoltage = v12 * m_scale;

    // Net Ah against capacity in percent: 5 A net for 60 s on 100 Ah adds about 0.083 %.
    m_soc += (m_chargeCurrent - m_loadCurrent) * dt / 3600 / capacity * 100;
    m_soc = std::clamp(m_soc, 0.0, 100.0);

    // The panel supplies the battery's power plus the converter loss; its voltage goes from 81 %
    // of the open voltage when all available power is drawn to 98 % when little is.
    m_panelPower = m_chargeCurrent * m_batteryVoltage / converterEfficiency;
    if (m_panelPower > 0) {
        const double headroom = available > 0 ? 1 - std::min(1.0, m_panelPower / available) : 0;
        m_panelVoltage = openVoltage * (0.81 + 0.17 * headroom);
    } else {
        m_panelVoltage = openVoltage;
    }

    // Ambient temperature follows a daily sine that peaks at 15:00; the controller warms by up to
    // 15 degrees at full panel power, the battery by up to 2 at the current limit.
    const double ambient = m_profile.meanTemperature
        + m_profile.temperatureSwing * std::sin(2 * std::numbers::pi * (tod - 9 * 3600) / day);
    m_controllerTemperature = ambient + 3 + 15 * m_panelPower / m_profile.panelPeakWatts;
    m_batteryTemperature = ambient + 1 + 2 * (limit > 0 ? m_chargeCurrent / limit : 0);

    updateFaults(dt, params, v12);
    accumulate(dt);
}

void PowerModel::settle(const ControlParameters &params, bool loadSwitch)
{
    updateLoad(0, params, loadSwitch, m_panelOpenVoltage);
    // Without the random spread that step applies, the load current matches the rated watts until
    // the next step.
    m_loadCurrent = m_loadOn ? m_profile.loadWatts / std::max(1.0, m_batteryVoltage) : 0;
}

void PowerModel::updateLoad(double dt, const ControlParameters &params, bool loadSwitch,
                            double panelOpenVoltage)
{
    // Dark means the open voltage is below the light-control threshold; dusk comes once it has
    // stayed dark for the delay, and the on-time restarts at that moment.
    const bool dark = panelOpenVoltage < params.lightControlOnVoltage() * m_scale;
    const bool wasDusk = m_darkSeconds >= params.lightControlDelayMinutes() * 60.0;
    m_darkSeconds = dark ? m_darkSeconds + dt : 0;
    const bool dusk = m_darkSeconds >= params.lightControlDelayMinutes() * 60.0;
    if (!wasDusk && dusk)
        m_loadOnSeconds = 0;
    else if (dusk)
        m_loadOnSeconds += dt;

    // Modes 1 to 14 count hours after dusk: mode 5 keeps the load on for the first 18000 s.
    const int mode = params.loadWorkingMode();
    bool on;
    if (mode == LightControl)
        on = dusk;
    else if (mode >= 1 && mode <= 14)
        on = dusk && m_loadOnSeconds < mode * 3600.0;
    else if (mode == Manual)
        on = loadSwitch;
    else if (mode == Debug || mode == AlwaysOn)
        on = true;
    else
        on = false;
    // Over-discharge, or a profile with no rated load current, keeps the load off in every mode.
    m_loadOn = on && !m_overDischarged && m_profile.ratedLoadCurrent > 0;
}

void PowerModel::updateFaults(double dt, const ControlParameters &params, double v12)
{
    // Under-voltage time grows only while v12 stays below the over-discharge voltage; the value at
    // 0xE010 serves as the delay in seconds, at least 1.
    m_underVoltageSeconds = v12 < params.overDischargeVoltage12() ? m_underVoltageSeconds + dt : 0;
    const double delay = std::max<double>(1, params.at(0xE010));
    // The cutoff holds until v12 reaches the separate return voltage, so it does not toggle around
    // one threshold.
    if (!m_overDischarged && m_underVoltageSeconds >= delay) {
        m_overDischarged = true;
        ++m_overDischargeCount;
    } else if (m_overDischarged && v12 >= params.overDischargeReturnVoltage12()) {
        m_overDischarged = false;
    }

    // Rebuilt each step, so a bit clears as soon as its condition ends.
    std::uint16_t bits = 0;
    if (m_overDischarged)
        bits |= OverDischarged;
    if (v12 > params.overVoltage12())
        bits |= OverVoltage;
    if (v12 < params.lowVoltageAlarm12())
        bits |= UnderVoltageWarning;
    if (m_controllerTemperature > 85)
        bits |= ControllerOverTemperature;
    if (m_batteryTemperature > 55)
        bits |= BatteryOverTemperature;
    m_faultBits = bits;
}

void PowerModel::accumulate(double dt)
{
    const double chargePower = m_chargeCurrent * m_batteryVoltage;
    const double dischargePower = m_loadCurrent * m_batteryVoltage;
    Today &t = m_today;
    t.minVoltage = std::min(t.minVoltage, m_batteryVoltage);
    t.maxVoltage = std::max(t.maxVoltage, m_batteryVoltage);
    t.maxChargeCurrent = std::max(t.maxChargeCurrent, m_chargeCurrent);
    t.maxDischargeCurrent = std::max(t.maxDischargeCurrent, m_loadCurrent);
    t.maxChargePower = std::max(t.maxChargePower, chargePower);
    t.maxDischargePower = std::max(t.maxDischargePower, dischargePower);
    const double hours = dt / 3600;
    t.chargeAh += m_chargeCurrent * hours;
    t.dischargeAh += m_loadCurrent * hours;
    t.generatedWh += chargePower * hours;
    t.consumedWh += dischargePower * hours;
    m_totalChargeAh += m_chargeCurrent * hours;
    m_totalDischargeAh += m_loadCurrent * hours;
    m_totalGeneratedWh += chargePower * hours;
    m_totalConsumedWh += dischargePower * hours;
}

DailyRecord PowerModel::today() const
{
    const Today &t = m_today;
    DailyRecord r;
    // Voltages in 0.1 V, currents in 0.01 A, the rest in whole units: 13.46 V becomes 135.
    r.registers = {
        word(t.minVoltage * 10), word(t.maxVoltage * 10),
        word(t.maxChargeCurrent * 100), word(t.maxDischargeCurrent * 100),
        word(t.maxChargePower), word(t.maxDischargePower),
        word(t.chargeAh), word(t.dischargeAh),
        word(t.generatedWh), word(t.consumedWh),
    };
    return r;
}

void PowerModel::startNewDay()
{
    clearToday();
    ++m_operatingDays;
}

void PowerModel::clearToday()
{
    // A new day starts from the present battery voltage, not from zero.
    m_today = Today{};
    m_today.minVoltage = m_today.maxVoltage = m_batteryVoltage;
}

std::array<std::uint16_t, PowerModel::liveCount> PowerModel::liveRegisters(bool loadSwitch) const
{
    // Splits a total's whole part into its upper and lower 16 bits: 70000 Ah gives 1 and 4464.
    auto high = [](double total) {
        return static_cast<std::uint16_t>(static_cast<std::uint32_t>(total) >> 16);
    };
    auto low = [](double total) {
        return static_cast<std::uint16_t>(static_cast<std::uint32_t>(total) & 0xFFFF);
    };
    const double loadVoltage = m_loadOn ? m_batteryVoltage : 0;
    const DailyRecord t = today();
    // Bit 15 flags the load on; the low bits carry the charging state.
    const std::uint16_t status = static_cast<std::uint16_t>((m_loadOn ? 0x8000 : 0) | m_chargingState);

    std::array<std::uint16_t, liveCount> r{};
    r[0x00] = word(m_soc);
    r[0x01] = word(m_batteryVoltage * 10);
    r[0x02] = word(m_chargeCurrent * 100);
    r[0x03] = static_cast<std::uint16_t>(encodeTemperature(m_controllerTemperature) << 8
                                         | encodeTemperature(m_batteryTemperature));
    r[0x04] = word(loadVoltage * 10);
    r[0x05] = word(m_loadCurrent * 100);
    r[0x06] = word(m_loadCurrent * m_batteryVoltage);
    r[0x07] = word(m_panelVoltage * 10);
    r[0x08] = word(m_panelVoltage > 0 ? m_panelPower / m_panelVoltage * 100 : 0);
    r[0x09] = word(m_panelPower);
    r[0x0A] = loadSwitch ? 1 : 0;
    for (int k = 0; k < DailyRecord::size; ++k)
        r[0x0B + k] = t.registers[k];
    r[0x15] = word(m_operatingDays);
    r[0x16] = word(m_overDischargeCount);
    r[0x17] = word(m_fullChargeCount);
    r[0x18] = high(m_totalChargeAh);
    r[0x19] = low(m_totalChargeAh);
    r[0x1A] = high(m_totalDischargeAh);
    r[0x1B] = low(m_totalDischargeAh);
    r[0x1C] = high(m_totalGeneratedWh);
    r[0x1D] = low(m_totalGeneratedWh);
    r[0x1E] = high(m_totalConsumedWh);
    r[0x1F] = low(m_totalConsumedWh);
    r[0x20] = status;
    r[0x21] = m_faultBits;
    r[0x22] = m_faultBits;
    return r;
}

}  // namespace lumaro::ctrlsim
