/*
 * Builds and checks controller frames: hex command texts become bytes and gain a CRC-16/MODBUS
 * computed from two tables filled at start-up, and replies are split from their CRC and verified.
 * RequestFrame joins these: a station's device ID text is checked, written as two hex digits, put
 * before a fixed request tail and made into a frame.
 */
#include "app/core/FrameCodec.h"

#include "app/core/NumberText.h"

namespace lumaro::core {
namespace {

constexpr std::uint16_t reflectedStep(std::uint16_t value)
{
    // Eight right shifts, folding in the constant whenever a 1 bit drops out: one byte's worth of
    // the reflected CRC step.
    for (int bit = 0; bit < 8; ++bit)
        value = (value & 1) ? static_cast<std::uint16_t>((value >> 1) ^ 0xA001) : static_cast<std::uint16_t>(value >> 1);
    return value;
}

constexpr std::array<std::uint8_t, 256> makeTable(bool highByte)
{
    std::array<std::uint8_t, 256> table{};
    for (int k = 0; k < 256; ++k) {
        const std::uint16_t t = reflectedStep(static_cast<std::uint16_t>(k));
        table[k] = static_cast<std::uint8_t>(highByte ? t >> 8 : t & 0xFF);
    }
    return table;
}

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    return -1;
}

// Hex digit pairs, blanks removed, into bytes; nullopt on an odd count or a non-hex character.
std::optional<Bytes> hexPairs(QStringView text)
{
    QString digits;
    digits.reserve(text.size());
    // Only the space character is dropped; a tab stays and fails as a non-hex digit, and "0A 1"
    // leaves "0A1", an odd count.
    for (QChar c : text)
        if (c != u' ')
            digits += c;
    if (digits.size() % 2 != 0)
        return std::nullopt;
    Bytes bytes;
    bytes.reserve(digits.size() / 2);
    for (int i = 0; i < digits.size(); i += 2) {
        const int hi = hexDigit(digits[i]);
        const int lo = hexDigit(digits[i + 1]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        bytes.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
    }
    // An empty or all-space text yields an empty sequence, not nullopt; AppendCrc is what rejects
    // it.
    return bytes;
}

}  // namespace

// The Hi table takes the low bytes (false) and the Lo table the high bytes, as Crc16 uses them.
const std::array<std::uint8_t, 256> CrcTableHi = makeTable(false);
const std::array<std::uint8_t, 256> CrcTableLo = makeTable(true);

bool isSendableDeviceId(int deviceId)
{
    return deviceId >= kFirstDeviceId && deviceId <= kLastDeviceId;
}

CrcBytes Crc16(std::span<const std::uint8_t> data)
{
    std::uint8_t b = 0xFF;  // the CRC's future low byte
    std::uint8_t a = 0xFF;  // its future high byte
    for (std::uint8_t byte : data) {
        const std::uint8_t k = byte ^ b;
        b = CrcTableHi[k] ^ a;
        a = CrcTableLo[k];
    }
    // Returned low byte first, the wire order; for empty data both stay 0xFF.
    return {b, a};
}

std::optional<Bytes> AppendCrc(std::span<const std::uint8_t> data)
{
    if (data.empty() || data.size() > kMaxPayload)
        return std::nullopt;
    Bytes frame(data.begin(), data.end());
    const CrcBytes crc = Crc16(data);
    frame.push_back(crc.low);
    frame.push_back(crc.high);
    return frame;
}

std::optional<Bytes> HexToFrame(QStringView command)
{
    const auto payload = hexPairs(command);
    if (!payload)
        return std::nullopt;
    return AppendCrc(*payload);
}

Bytes ParseReply(QStringView reply)
{
    const auto bytes = hexPairs(reply);
    // Fewer than 3 bytes cannot hold a payload byte plus the CRC; more than 257 exceed the largest
    // payload plus CRC.
    if (!bytes || bytes->size() < 3 || bytes->size() > kMaxPayload + 2)
        return {};
    const std::span<const std::uint8_t> payload(bytes->data(), bytes->size() - 2);
    const CrcBytes crc = Crc16(payload);
    if ((*bytes)[bytes->size() - 2] != crc.low || (*bytes)[bytes->size() - 1] != crc.high)
        return {0};
    return Bytes(payload.begin(), payload.end());
}

std::optional<QString> Hex2(QStringView decimal)
{
    bool ok = false;
    const qulonglong value = decimal.trimmed().toULongLong(&ok);
    if (!ok)
        return std::nullopt;
    const QString h = QString::number(value, 16).toUpper();
    // Example: "10" gives "A", padded to "0A"; "256" gives "100", left at three digits; "-1" fails
    // to parse.
    return h.size() == 1 ? QStringLiteral("0") + h : h;
}

QString ToBinary8(int value)
{
    if (value <= 0)
        return QStringLiteral("00000000");
    return QString::number(value, 2).rightJustified(8, u'0');
}

double WordValue(std::uint8_t high, std::uint8_t low, int divisor)
{
    const double v = high * 256.0 + low;
    return divisor > 0 ? v / divisor : v;
}

QString BytesToHex(std::span<const std::uint8_t> bytes)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    QString text;
    text.reserve(static_cast<int>(bytes.size() * 2));
    for (std::uint8_t b : bytes) {
        text += QLatin1Char(digits[b >> 4]);
        text += QLatin1Char(digits[b & 0x0F]);
    }
    return text;
}

std::optional<int> SendableDeviceId(QStringView deviceIdText)
{
    const long long id = RoundHalfEven(LenientNumber(deviceIdText));
    // Clamping first keeps a huge rounded ID such as 5000000000 from wrapping when cast to int; it
    // lands on 256 and is refused.
    if (!isSendableDeviceId(static_cast<int>(std::clamp<long long>(id, -1, 256))))
        return std::nullopt;
    return static_cast<int>(id);
}

std::optional<Bytes> RequestFrame(QStringView deviceIdText, const char *tail)
{
    const auto id = SendableDeviceId(deviceIdText);
    if (!id)
        return std::nullopt;
    // The ID is within 1..247 here, so Hex2 always yields two digits: 1 with kReadLiveData gives
    // "01 03 0100 0023".
    const auto address = Hex2(QString::number(*id));
    return HexToFrame(*address + QLatin1String(tail));
}

}  // namespace lumaro::core
