/*
 * Converts between the load-mode registers and LoadModeBlock, and turns the dialog's inputs into a
 * block to write. kFields fixes the register order used both to pick each field's low byte out of
 * a read reply and to append the six data bytes of a write, while memberOf ties each field to its
 * struct member. kModes maps mode values to the dialog's options: 0 is light control, 1 to 14 is
 * light and time control with the hours as the value, and 15, 16 and 17 are the other three.
 * LoadModeToWrite validates and rounds the texts, whereas EncodeLoadModeWrite checks only that
 * each value fits one byte.
 */
#include "app/device/LoadModeBlock.h"

#include "app/core/NumberText.h"
#include "app/device/ControlParameterBlock.h"

#include <algorithm>
#include <array>

namespace lumaro::device {
namespace {

constexpr std::size_t kLoadModeReplyLength = 9;
constexpr std::uint8_t kWriteMultiple = 0x10;

// The three fields of the block in register order, placed by the parameter block's
// register table.
constexpr std::array<ParameterField, 3> kFields{ParameterField::LoadWorkingMode, ParameterField::LightControlDelay,
                                                ParameterField::LightControlOnVoltage};

// Any field other than the delay and the ON voltage maps to workingMode, which covers the first
// entry of kFields.
int LoadModeBlock::*memberOf(ParameterField field)
{
    switch (field) {
    case ParameterField::LightControlDelay:
        return &LoadModeBlock::lightControlDelay;
    case ParameterField::LightControlOnVoltage:
        return &LoadModeBlock::onVoltage;
    default:
        return &LoadModeBlock::workingMode;
    }
}

// The low byte of a field's register in a read reply that starts at 0xE01D.
std::size_t lowByteOf(ParameterField field)
{
    return ReplyByteOf(ParameterRegisterOf(field).reg, kLoadModeFirstRegister) + 1;
}

struct ModeOption {
    LoadWorkingMode option;
    int first;
    int last;
};

// The ranges don't overlap, so OptionOfMode finds at most one option; for example, 9 gives
// LightAndTime and 18 gives none.
constexpr ModeOption kModes[] = {
    {LoadWorkingMode::LightControl, 0, 0},
    {LoadWorkingMode::LightAndTime, kFirstWorkHours, kLastWorkHours},
    {LoadWorkingMode::Manual, 15, 15},
    {LoadWorkingMode::Debug, 16, 16},
    {LoadWorkingMode::AlwaysOn, 17, 17},
};

bool fitsByte(int value)
{
    return value >= 0 && value <= 255;
}

// A text as a whole number (an exact half to the even neighbour); nullopt when the
// text is not a number.
std::optional<long long> wholeNumber(const QString &text)
{
    const auto value = core::StrictNumber(text);
    if (!value)
        return std::nullopt;
    return core::RoundHalfEven(*value);
}

}  // namespace

std::optional<LoadWorkingMode> OptionOfMode(int mode)
{
    for (const ModeOption &m : kModes)
        if (mode >= m.first && mode <= m.last)
            return m.option;
    return std::nullopt;
}

int ModeOfOption(LoadWorkingMode option)
{
    for (const ModeOption &m : kModes)
        if (m.option == option)
            return m.first;
    return 0;
}

std::optional<LoadModeBlock> DecodeLoadModeBlock(const core::Bytes &reply)
{
    // Any length other than 9 is refused, so lowByteOf's positions never index past the reply's
    // end.
    if (reply.size() != kLoadModeReplyLength)
        return std::nullopt;
    LoadModeBlock block;
    for (ParameterField field : kFields)
        block.*memberOf(field) = reply[lowByteOf(field)];
    return block;
}

std::optional<core::Bytes> EncodeLoadModeWrite(int deviceId, const LoadModeBlock &block)
{
    if (!core::isSendableDeviceId(deviceId))
        return std::nullopt;
    // The header is the ID, then 0x10, then register 0xE01D as its high and low bytes, then the
    // register count as two bytes with a zero high byte, then the data byte count.
    core::Bytes frame{static_cast<std::uint8_t>(deviceId),
                      kWriteMultiple,
                      static_cast<std::uint8_t>(kLoadModeFirstRegister >> 8),
                      static_cast<std::uint8_t>(kLoadModeFirstRegister & 0xFF),
                      0x00,
                      kLoadModeRegisterCount,
                      2 * kLoadModeRegisterCount};
    // For example, mode 5, delay 10 and voltage 6 append 00 05 00 0A 00 06 in register order. A
    // single value of 300 or -1 refuses the whole frame.
    for (ParameterField field : kFields) {
        const int value = block.*memberOf(field);
        if (!fitsByte(value))
            return std::nullopt;
        frame.push_back(0x00);
        frame.push_back(static_cast<std::uint8_t>(value));
    }
    return frame;
}

bool IsLoadModeWriteAck(const core::Bytes &reply, int askedAddress)
{
    return reply.size() >= 2 && reply[0] == askedAddress && reply[1] == kWriteMultiple;
}

std::variant<LoadModeBlock, QString> LoadModeToWrite(const LoadModeInputs &inputs)
{
    // The checks run in order, so with nothing read the answer is the read-first message even when
    // no option is chosen.
    if (!inputs.readDone)
        return kReadFirst;
    if (!inputs.option)
        return kChooseMode;

    LoadModeBlock block;
    if (*inputs.option == LoadWorkingMode::LightAndTime) {
        // The hours are the mode value itself: any other number would pick another mode.
        const auto hours = wholeNumber(inputs.workHours);
        if (!hours || *hours < kFirstWorkHours || *hours > kLastWorkHours)
            return QStringLiteral("“工作时间(小时)”须为%1到%2之间的整数").arg(kFirstWorkHours).arg(kLastWorkHours);
        block.workingMode = static_cast<int>(*hours);
    } else {
        block.workingMode = ModeOfOption(*inputs.option);
    }

    // An ON voltage of 0 switches the load at no light level a controller can see.
    struct LightValue {
        const QString *text;
        const char16_t *label;
        int low;
        int LoadModeBlock::*target;
    };
    const LightValue lightValues[] = {
        {&inputs.delay, u"延时（分钟）", 0, &LoadModeBlock::lightControlDelay},
        {&inputs.onVoltage, u"光控开电压（V）", 1, &LoadModeBlock::onVoltage},
    };
    for (const LightValue &light : lightValues) {
        const auto value = wholeNumber(*light.text);
        // Clamping to -1..256 keeps the int cast from overflowing on a huge number while still
        // failing fitsByte, so "1e12" and "300" are both refused. The delay accepts 0 to 255 and
        // the ON voltage 1 to 255.
        if (!value || *value < light.low || !fitsByte(static_cast<int>(std::clamp<long long>(*value, -1, 256))))
            return QStringLiteral("“%1”须为%2到255之间的数值").arg(QString::fromUtf16(light.label)).arg(light.low);
        block.*light.target = static_cast<int>(*value);
    }
    return block;
}

}  // namespace lumaro::device
