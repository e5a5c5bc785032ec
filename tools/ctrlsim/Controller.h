#pragma once

#include "tools/ctrlsim/ControlParameters.h"
#include "tools/ctrlsim/ControllerProfile.h"
#include "tools/ctrlsim/DailyHistory.h"
#include "tools/ctrlsim/Fault.h"
#include "tools/ctrlsim/PowerModel.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace lumaro::ctrlsim {

// One simulated charge controller: its register image (product information, live block,
// control parameters, daily history), the installation that moves the live values, and
// the communication fault it currently suffers.
class Controller {
public:
    static constexpr std::uint16_t infoFirst = 0x000A;
    static constexpr int infoCount = 17;
    static constexpr std::uint16_t addressRegister = 0x001A;
    static constexpr std::uint16_t liveFirst = 0x0100;
    static constexpr std::uint16_t loadSwitchRegister = 0x010A;
    static constexpr std::uint16_t historyFirst = 0xF000;
    static constexpr std::uint16_t rs485RoleRegister = 0xE327;
    static constexpr std::uint16_t restartRegister = 0xDF01;
    static constexpr double stepSeconds = 10;

    enum class WriteStatus { Ok, IllegalAddress, IllegalValue };

    // A controller first seen on the bus at the given address and simulated time. Its
    // installation has been running since the midnight before.
    Controller(std::uint64_t seed, int address, double simTime);

    int address() const { return m_address; }
    void setAddress(int address) { m_address = address; }
    const ControllerProfile &profile() const { return *m_profile; }

    void advanceTo(double simTime);
    double simTime() const { return m_time; }

    // Holding registers as function 03 reads them; nothing when any of them lies outside
    // the readable blocks. A history day is read from 0xF000 + day, up to ten registers.
    std::optional<std::vector<std::uint16_t>> read(std::uint16_t start, int count) const;

    // Function 06 on the load switch, the RS485 role and the restart register (the
    // address register is the bus's business, since it must stay unique there).
    WriteStatus writeRegister(std::uint16_t reg, std::uint16_t value);
    // Function 0x10 on the whole parameter block or the load-mode block.
    WriteStatus writeBlock(std::uint16_t start, const std::vector<std::uint16_t> &values);

    void restoreFactory();
    void clearHistory();

    // Test control: product information and parameters are changed for good; a live
    // register is held at the value until released (the simulation goes on beneath).
    bool setRegister(std::uint16_t reg, std::uint16_t value);
    bool releaseRegister(std::uint16_t reg);
    // Every register of the image except the history, in address order.
    std::vector<std::pair<std::uint16_t, std::uint16_t>> allRegisters() const;

    const std::optional<Fault> &fault() const { return m_fault; }
    void setFault(std::optional<Fault> fault) { m_fault = fault; }

    std::uint16_t rs485Role() const { return m_rs485Role; }
    int restartCount() const { return m_restarts; }
    bool loadSwitch() const { return m_loadSwitch; }

private:
    std::array<std::uint16_t, PowerModel::liveCount> liveBlock() const;
    DailyRecord historyDay(int daysBack) const;

    int m_address;
    std::unique_ptr<ControllerProfile> m_profile;  // the power model keeps a reference
    std::array<std::uint16_t, 16> m_info;
    ControlParameters m_params;
    DailyHistory m_history;
    PowerModel m_model;
    double m_time;
    bool m_loadSwitch = true;
    std::uint16_t m_rs485Role = 0;
    int m_restarts = 0;
    std::map<std::uint16_t, std::uint16_t> m_heldLive;
    std::optional<Fault> m_fault;
};

}  // namespace lumaro::ctrlsim
