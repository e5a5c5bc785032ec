/*
 * Holds the controllers on one simulated bus, checks and changes their addresses, and turns each
 * received frame into the transmissions sent back. handleFrame drops frames with a bad CRC and
 * counts the rest. It then passes the request, without its CRC, to the controller at the frame's
 * address. An injected fault can silence that controller or answer with an exception. Otherwise
 * handleRequest builds the reply and shapeReply applies the fault using the line's random source,
 * which is derived from the seed. syncTo only ever moves time forward.
 */
#include "tools/ctrlsim/Bus.h"

#include "tools/ctrlsim/Crc16.h"
#include "tools/ctrlsim/RequestHandler.h"

#include <algorithm>

namespace lumaro::ctrlsim {

namespace {

// Address 0 and 248 to 255 are refused, so no controller is ever held at the broadcast address.
bool validAddress(int address)
{
    return address >= 1 && address <= 247;
}

}  // namespace

Bus::Bus(std::uint64_t seed, double simTime)
    : m_seed(seed), m_time(simTime), m_lineRandom(Random::derive(seed, 0xB05))
{
}

std::string Bus::addController(int address)
{
    if (!validAddress(address))
        return "device ID must be 1 to 247";
    if (!addressFree(address))
        return "device " + std::to_string(address) + " is already on the bus";
    // Each controller gets the bus seed and the bus's current time, so it starts in step with the
    // bus clock.
    m_controllers.push_back(std::make_unique<Controller>(m_seed, address, m_time));
    return {};
}

bool Bus::removeController(int address)
{
    const auto it = std::find_if(m_controllers.begin(), m_controllers.end(),
                                 [&](const auto &c) { return c->address() == address; });
    if (it == m_controllers.end())
        return false;
    m_controllers.erase(it);
    return true;
}

Controller *Bus::controller(int address)
{
    for (auto &c : m_controllers)
        if (c->address() == address)
            return c.get();
    return nullptr;
}

const Controller *Bus::controller(int address) const
{
    // Reuses the non-const lookup to share the loop. The cast does not lead to any modification.
    return const_cast<Bus *>(this)->controller(address);
}

std::vector<int> Bus::addresses() const
{
    std::vector<int> list;
    for (const auto &c : m_controllers)
        list.push_back(c->address());
    // Sorted, so listings come out in ascending order whatever the order of adding.
    std::sort(list.begin(), list.end());
    return list;
}

bool Bus::addressFree(int address) const
{
    return controller(address) == nullptr;
}

std::string Bus::changeAddress(int from, int to)
{
    Controller *c = controller(from);
    if (!c)
        return "no device " + std::to_string(from);
    if (!validAddress(to))
        return "device ID must be 1 to 247";
    // Setting a controller to its own address is accepted rather than reported as taken.
    if (to != from && !addressFree(to))
        return "device " + std::to_string(to) + " is already on the bus";
    c->setAddress(to);
    return {};
}

void Bus::syncTo(double simTime)
{
    // Earlier times are ignored, so controllers are never asked to step back.
    if (simTime < m_time)
        return;
    m_time = simTime;
    for (auto &c : m_controllers)
        c->advanceTo(simTime);
}

std::uint64_t Bus::framesSeenFor(int address) const
{
    // Callers may pass any int, so the range is checked. In handleFrame the index is a byte and
    // always fits.
    return address >= 0 && address < 256 ? m_framesFor[static_cast<std::size_t>(address)] : 0;
}

const Bytes &Bus::lastFrameFor(int address) const
{
    static const Bytes none;
    return address >= 0 && address < 256 ? m_lastFrameFor[static_cast<std::size_t>(address)] : none;
}

std::uint64_t Bus::readsSeen(int address, std::uint16_t firstRegister) const
{
    const auto found = m_readsSeen.find({address, firstRegister});
    return found == m_readsSeen.end() ? 0 : found->second;
}

std::vector<Transmission> Bus::handleFrame(const Bytes &frame)
{
    // Four bytes is the least a frame can be: address, function and two CRC bytes. Rejected frames
    // leave every counter untouched.
    if (frame.size() < 4 || !hasValidCrc(frame))
        return {};
    ++m_framesSeen;
    m_lastFrame = frame;
    ++m_framesFor[frame[0]];
    m_lastFrameFor[frame[0]] = frame;
    // Six bytes ensure bytes 2 and 3 (the first register) are not CRC. For example, 01 03 E0 01 …
    // counts under {1, 0xE001}, even when no controller holds address 1.
    if (frame.size() >= 6 && frame[1] == 0x03)
        ++m_readsSeen[{frame[0], static_cast<std::uint16_t>(frame[2] << 8 | frame[3])}];

    // At least two bytes remain after stripping, so request[0] and request[1] are valid.
    const Bytes request(frame.begin(), frame.end() - 2);
    Controller *c = controller(request[0]);
    if (!c)
        return {};

    const auto &fault = c->fault();
    if (fault && fault->kind == FaultKind::Silent)
        return {};
    // The exception code is the fault's parameter, or DeviceFailure if none is given. It is sent
    // as a single transmission without going through shapeReply.
    if (fault && fault->kind == FaultKind::Exception) {
        Bytes reply = exceptionReply(request[0], request[1], static_cast<std::uint8_t>(fault->parameter.value_or(DeviceFailure)));
        appendCrc(reply);
        return {{0, reply}};
    }

    // The callback lets an address-change request check for conflicts. The new address is applied
    // below, and only when a reply was produced.
    RequestOutcome outcome = handleRequest(*c, request, [this](int a) { return addressFree(a); });
    if (outcome.reply.empty())
        return {};
    if (outcome.newAddress)
        c->setAddress(*outcome.newAddress);
    return shapeReply(outcome.reply, fault, m_lineRandom);
}

Bytes Bus::noiseBytes()
{
    // Each burst is one to three bytes, each the low 8 bits of the next random value.
    Bytes bytes(static_cast<std::size_t>(m_lineRandom.between(1, 3)));
    for (auto &b : bytes)
        b = static_cast<std::uint8_t>(m_lineRandom.next());
    return bytes;
}

}  // namespace lumaro::ctrlsim
