/*
 * Converts the controller's 33-register parameter block between raw Modbus bytes and the dialog's
 * per-field texts, driven row by row by kParameterRegisters. DecodeControlParameters reads each
 * row's part from a 69-byte reply and formats it by its ShownAs. EncodeControlParameterFrame walks
 * the same rows in register order: it parses box texts through DecimalText, maps list entries to
 * codes and copies the bytes the dialog does not own from the saved reply. The write's
 * acknowledgement and the rated values of a product-information reply are decoded here too.
 */
#include "app/device/ControlParameterBlock.h"

#include "app/device/DecimalText.h"

#include <cmath>

namespace lumaro::device {
namespace {

int wordAt(std::span<const std::uint8_t> bytes, std::size_t at)
{
    // Big-endian, high byte first: bytes 0x01 0x90 give 400.
    return bytes[at] * 256 + bytes[at + 1];
}

int partValue(std::span<const std::uint8_t> reply, const ParameterRegister &row)
{
    const std::size_t at = ReplyByteOf(row);
    // A HighByte or LowByte row reads the single byte that ReplyByteOf has already placed at its
    // part.
    return row.part == RegisterPart::Word ? wordAt(reply, at) : reply[at];
}

// Decimal places of a scale (1, 10, 100).
int decimalShift(int scale)
{
    // Counts factors of ten (100 gives 2, 10 gives 1, 1 gives 0), which is the shift ScaledRounded
    // takes.
    int shift = 0;
    for (int s = scale; s >= 10; s /= 10)
        ++shift;
    return shift;
}

QString listText(const ParameterRegister &row, std::span<const std::uint8_t> reply)
{
    switch (row.field) {
    case ParameterField::BatteryType: {
        // The whole word is the code: a high byte other than 0 makes it unknown too.
        const int code = wordAt(reply, ReplyByteOf(row.reg));
        // Codes 0 to 4 pick their entry; any other code, such as 0x0105 with its nonzero high
        // byte, falls back to entry 0.
        return QString::fromUtf16(kBatteryTypes[code < static_cast<int>(kBatteryTypes.size()) ? code : 0]);
    }
    case ParameterField::SystemVoltage:
        for (const SystemVoltageEntry &entry : kSystemVoltages)
            if (entry.code == reply[ReplyByteOf(row)])
                return QString::fromUtf16(entry.text);
        // A code missing from kSystemVoltages yields an empty text, not a default entry.
        return {};
    case ParameterField::ChargeMode:
        // Only bit 2 is tested; the other bits of the byte are ignored.
        return QString::fromUtf16(kChargeModes[(reply[ReplyByteOf(row)] & kSocModeBit) ? 1 : 0]);
    default:
        return {};
    }
}

std::uint8_t listCode(ParameterField field, const QString &text)
{
    switch (field) {
    case ParameterField::BatteryType:
        for (std::size_t code = 0; code < kBatteryTypes.size(); ++code)
            if (text == QString::fromUtf16(kBatteryTypes[code]))
                return static_cast<std::uint8_t>(code);
        // A text matching no entry maps to code 0 rather than failing the write.
        return 0;
    case ParameterField::SystemVoltage:
        for (const SystemVoltageEntry &entry : kSystemVoltages)
            if (text == QString::fromUtf16(entry.text))
                return entry.code;
        return 0;
    case ParameterField::ChargeMode:
        // Any text other than the SOC entry, including an empty one, writes 0.
        return text == QString::fromUtf16(kChargeModes[1]) ? kSocModeBit : 0;
    default:
        return 0;
    }
}

// The value a box gives its part, or nullopt when the text is no number or the value
// does not fit the part.
std::optional<long long> boxValue(const ParameterRegister &row, const QString &text)
{
    std::optional<DecimalText> number;
    // Lenient parsing always yields a number (zero for an empty box), so only strict and negated
    // rows can fail at the next check.
    if (row.written == WrittenFrom::LenientBox)
        number = LenientDecimal(text);
    else
        number = StrictDecimal(text);
    if (!number)
        return std::nullopt;
    // Scales by exact decimal digits: "14.45" at scale 10 is 144.5, which rounds half-to-even to
    // 144.
    auto value = ScaledRounded(*number, decimalShift(row.scale));
    if (!value)
        return std::nullopt;
    if (row.written == WrittenFrom::NegatedBox) {
        // The register holds the magnitude of a coefficient that is never positive.
        if (*value > 0)
            return std::nullopt;
        value = -*value;
    }
    const long long top = row.part == RegisterPart::Word ? 0xFFFF : 0xFF;
    // Word parts accept 0..65535 and byte parts 0..255; a strict value such as "-1" fails here.
    if (*value < 0 || *value > top)
        return std::nullopt;
    return value;
}

}  // namespace

const ParameterRegister &ParameterRegisterOf(ParameterField field)
{
    for (const ParameterRegister &row : kParameterRegisters)
        if (row.field == field)
            return row;
    // Reached only for a field that has no row; index 3 is the first Reserved row.
    return kParameterRegisters[3];
}

QString FixedTwoDecimals(long long raw, int scale)
{
    // Works in hundredths so the result is exact: 144 at scale 10 becomes 1440, or "14.40". For -5
    // at scale 10 the sign is printed apart from the magnitude, giving "-0.50".
    const long long hundredths = raw * (100 / scale);
    const long long magnitude = hundredths < 0 ? -hundredths : hundredths;
    return QStringLiteral("%1%2.%3")
        .arg(hundredths < 0 ? QStringLiteral("-") : QString())
        .arg(magnitude / 100)
        .arg(magnitude % 100, 2, 10, QChar(u'0'));
}

std::optional<ParameterTexts> DecodeControlParameters(std::span<const std::uint8_t> reply)
{
    if (reply.size() != kParameterReplyLength)
        return std::nullopt;
    ParameterTexts texts;
    for (const ParameterRegister &row : kParameterRegisters) {
        // The Reserved rows all share one text slot, but their NotShown case leaves it untouched.
        QString &text = textOf(texts, row.field);
        const int value = partValue(reply, row);
        switch (row.shown) {
        case ShownAs::Fixed2:
            text = FixedTwoDecimals(value, row.scale);
            break;
        case ShownAs::Fixed2OrEmpty:
            // A value of zero shows an empty box instead of "0.00".
            text = value == 0 ? QString() : FixedTwoDecimals(value, row.scale);
            break;
        case ShownAs::Whole:
            text = QString::number(value);
            break;
        case ShownAs::Negated:
            // The register holds the magnitude, so 3 reads as "-3" and 0 reads as "-0".
            text = QStringLiteral("-") + QString::number(value);
            break;
        case ShownAs::ListEntry:
            text = listText(row, reply);
            break;
        case ShownAs::NotShown:
            break;
        }
    }
    return texts;
}

ParameterFrameResult EncodeControlParameterFrame(int deviceId, const ParameterTexts &texts,
                                                 std::span<const std::uint8_t> saved,
                                                 SystemVoltageSource systemVoltage)
{
    if (!core::isSendableDeviceId(deviceId))
        return ParameterFrameError{ParameterFrameError::BadDeviceId, ParameterField::Reserved};
    core::Bytes frame(kParameterFrameLength, 0);
    frame[0] = static_cast<std::uint8_t>(deviceId);
    // Header: address, function 0x10, start register 0xE001, register count 33 and byte count 66;
    // the data follow from byte 7.
    frame[1] = 0x10;
    frame[2] = kParameterFirstRegister >> 8;
    frame[3] = kParameterFirstRegister & 0xFF;
    frame[4] = 0x00;
    frame[5] = kParameterRegisterCount;
    frame[6] = kParameterRegisterCount * 2;
    for (const ParameterRegister &row : kParameterRegisters) {
        const std::size_t from = ReplyByteOf(row);
        // Reply data start at byte 3 and frame data at byte 7, so each part sits four bytes
        // further on.
        const std::size_t to = from + 4;
        const std::size_t width = row.part == RegisterPart::Word ? 2 : 1;
        switch (row.written) {
        case WrittenFrom::Kept:
            for (std::size_t i = 0; i < width; ++i)
                frame[to + i] = from + i < saved.size() ? saved[from + i] : 0;
            break;
        case WrittenFrom::ListCode:
            if (row.field == ParameterField::SystemVoltage && systemVoltage == SystemVoltageSource::AsRead)
                frame[to] = from < saved.size() ? saved[from] : 0;
            else
                frame[to] = listCode(row.field, textOf(texts, row.field));
            break;
        case WrittenFrom::StrictBox:
        case WrittenFrom::LenientBox:
        case WrittenFrom::NegatedBox: {
            const auto value = boxValue(row, textOf(texts, row.field));
            if (!value)
                return ParameterFrameError{ParameterFrameError::BadField, row.field};
            if (width == 2) {
                // Word values go high byte first, matching how they are read.
                frame[to] = static_cast<std::uint8_t>(*value >> 8);
                frame[to + 1] = static_cast<std::uint8_t>(*value & 0xFF);
            } else {
                frame[to] = static_cast<std::uint8_t>(*value);
            }
            break;
        }
        }
    }
    return frame;
}

WriteAck CheckParameterWriteAck(std::span<const std::uint8_t> reply)
{
    if (reply.size() != kParameterAckLength)
        return WriteAck::None;
    // Byte 1 holds the function; a 6-byte reply echoing 0x10 counts as success.
    return reply[1] == 0x10 ? WriteAck::Success : WriteAck::Refused;
}

std::optional<RatedInfo> DecodeRatedInfo(std::span<const std::uint8_t> reply)
{
    if (reply.size() != kRatedInfoReplyLength)
        return std::nullopt;
    struct RatedVoltage {
        std::uint8_t volts;
        const char16_t *text;
    };
    static constexpr RatedVoltage kRatedVoltages[] = {{24, u"12/24(V)"},
                                                      {48, u"12/24/36/48(V)"},
                                                      {60, u"12/24/36/48/60(V)"},
                                                      {72, u"12/24/36/48/60/72(V)"},
                                                      {96, u"12/24/36/48/60/96(V)"}};
    RatedInfo info;
    for (const RatedVoltage &entry : kRatedVoltages)
        if (entry.volts == reply[3])
            info.ratedVoltage = QString::fromUtf16(entry.text);
    // A zero load current gives the fixed no-load text instead of a number.
    info.ratedLoadCurrent = reply[5] == 0 ? QStringLiteral("该设备无负载") : QString::number(reply[5]);
    // Scale 1 turns a raw 20 into "20.00".
    info.ratedChargeCurrent = FixedTwoDecimals(reply[4], 1);
    return info;
}

}  // namespace lumaro::device
