/*
 * Answers one request for a controller, choosing a handler by the function code in byte 1. Each
 * handler checks the length and fields before it touches the controller, and any refusal becomes
 * an exception reply. The lengths count address, function and data bytes only. The outcome holds
 * the reply and, for an address change, the new address.
 */
#include "tools/ctrlsim/RequestHandler.h"

namespace lumaro::ctrlsim {

namespace {

constexpr std::uint8_t readHolding = 0x03;
constexpr std::uint8_t writeSingle = 0x06;
constexpr std::uint8_t writeMultiple = 0x10;
constexpr std::uint8_t factoryReset = 0x78;
constexpr std::uint8_t clearHistory = 0x79;

// The reply is the address, the function with its top bit set and the exception code.
RequestOutcome exception(const Bytes &request, std::uint8_t code)
{
    return {exceptionReply(request[0], request[1], code), std::nullopt};
}

RequestOutcome statusReply(const Bytes &request, Controller::WriteStatus status, Bytes reply)
{
    switch (status) {
    case Controller::WriteStatus::Ok:
        return {std::move(reply), std::nullopt};
    case Controller::WriteStatus::IllegalAddress:
        return exception(request, IllegalDataAddress);
    case Controller::WriteStatus::IllegalValue:
        return exception(request, IllegalDataValue);
    }
    // Reached only for a status outside the three named cases.
    return exception(request, DeviceFailure);
}

RequestOutcome read(Controller &controller, const Bytes &request)
{
    if (request.size() != 6)
        return exception(request, IllegalDataValue);
    const std::uint16_t start = wordAt(request, 2);
    const std::uint16_t count = wordAt(request, 4);
    // At most 125 registers keeps the byte count, 2 × count, within one byte: 250.
    if (count < 1 || count > 125)
        return exception(request, IllegalDataValue);
    const auto values = controller.read(start, count);
    if (!values)
        return exception(request, IllegalDataAddress);
    Bytes reply{request[0], request[1], static_cast<std::uint8_t>(2 * count)};
    for (std::uint16_t v : *values)
        appendWord(reply, v);
    return {reply, std::nullopt};
}

RequestOutcome writeOne(Controller &controller, const Bytes &request, const std::function<bool(int)> &addressFree)
{
    if (request.size() != 6)
        return exception(request, IllegalDataValue);
    const std::uint16_t reg = wordAt(request, 2);
    const std::uint16_t value = wordAt(request, 4);
    // The echoed request is the reply; the new address goes back in the outcome, and the
    // controller is not written here.
    if (reg == Controller::addressRegister) {
        // The controller answers the change from its old address, then listens at the new
        // one. Two controllers cannot share an address on the simulated bus.
        if (value < 1 || value > 247 || (value != controller.address() && !addressFree(value)))
            return exception(request, IllegalDataValue);
        return {request, static_cast<int>(value)};
    }
    return statusReply(request, controller.writeRegister(reg, value), request);
}

RequestOutcome writeMany(Controller &controller, const Bytes &request)
{
    if (request.size() < 7)
        return exception(request, IllegalDataValue);
    const std::uint16_t start = wordAt(request, 2);
    const std::uint16_t count = wordAt(request, 4);
    const std::uint8_t byteCount = request[6];
    // The byte count must be twice the register count and the request exactly 7 plus that many
    // bytes: 2 registers need 4 data bytes, 11 bytes in all.
    if (count < 1 || count > 123 || byteCount != 2 * count || request.size() != 7u + byteCount)
        return exception(request, IllegalDataValue);
    std::vector<std::uint16_t> values;
    for (int k = 0; k < count; ++k)
        values.push_back(wordAt(request, 7 + 2 * k));
    // The reply repeats the first six bytes: address, function, start and count.
    return statusReply(request, controller.writeBlock(start, values), Bytes(request.begin(), request.begin() + 6));
}

RequestOutcome command(Controller &controller, const Bytes &request)
{
    if (request.size() != 6)
        return exception(request, IllegalDataValue);
    // The data words are not read; only the length is checked.
    if (request[1] == factoryReset)
        controller.restoreFactory();
    else
        controller.clearHistory();
    return {request, std::nullopt};
}

}  // namespace

Bytes exceptionReply(std::uint8_t address, std::uint8_t function, std::uint8_t code)
{
    return {address, static_cast<std::uint8_t>(function | 0x80), code};
}

RequestOutcome handleRequest(Controller &controller, const Bytes &request,
                             const std::function<bool(int)> &addressFree)
{
    // Too short to hold a function code, so a default outcome comes back and no exception reply is
    // built.
    if (request.size() < 2)
        return {};
    switch (request[1]) {
    case readHolding:
        return read(controller, request);
    case writeSingle:
        return writeOne(controller, request, addressFree);
    case writeMultiple:
        return writeMany(controller, request);
    case factoryReset:
    case clearHistory:
        return command(controller, request);
    default:
        return exception(request, IllegalFunction);
    }
}

}  // namespace lumaro::ctrlsim
