/*
 * Turns one live block into the texts of the live page's boxes. Currents get two decimals,
 * voltages and temperatures one, and powers and state of charge are plain numbers. The state texts
 * come from DescribeStatus in the live page's wording.
 */
#include "app/monitoring/LivePageTexts.h"

#include "app/monitoring/StatusTexts.h"

namespace lumaro::monitoring {
namespace {

QString fixed(double value, int decimals)
{
    // Fixed-point with exactly that many decimals, so 5 with 2 gives "5.00".
    return QString::number(value, 'f', decimals);
}

}  // namespace

std::vector<LiveFieldText> LivePageTexts(const LiveData &d)
{
    // These states read the second fault register, so their load text carries any load fault.
    const StatusTexts states = DescribeStatus(Wording::LivePage, d.loadOn, d.chargingState, d.faultWord2);
    // A fault word of 0 gives the load text that only tells on or off.
    const StatusTexts onOff = DescribeStatus(Wording::LivePage, d.loadOn, d.chargingState, 0);
    // LoadState comes twice. Writing the list in order leaves the fault-aware text from states in
    // the box.
    return {
        {LiveField::PanelCurrent, fixed(d.panelCurrent, 2)},
        {LiveField::PanelVoltage, fixed(d.panelVoltage, 1)},
        {LiveField::PanelPower, QString::number(d.panelPower)},
        {LiveField::ChargingState, states.charging},
        {LiveField::BatteryVoltage, fixed(d.batteryVoltage, 1)},
        {LiveField::ControllerTemperature, fixed(d.controllerTemperature, 1)},
        {LiveField::BatteryCurrent, fixed(d.batteryCurrent, 2)},
        {LiveField::StateOfCharge, QString::number(d.stateOfCharge)},
        {LiveField::LoadVoltage, fixed(d.loadVoltage, 1)},
        {LiveField::LoadCurrent, fixed(d.loadCurrent, 2)},
        {LiveField::LoadPower, QString::number(d.loadPower)},
        {LiveField::LoadState, onOff.load},
        {LiveField::BatteryTemperature, fixed(d.batteryTemperature, 1)},
        {LiveField::BatteryState, states.battery},
        {LiveField::PanelState, states.panel},
        {LiveField::ControllerState, states.controller},
        {LiveField::LoadState, states.load},
    };
}

}  // namespace lumaro::monitoring
