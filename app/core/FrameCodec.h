#pragma once

#include <QString>
#include <QStringView>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace lumaro::core {

using Bytes = std::vector<std::uint8_t>;

// CRC-16/MODBUS of a frame: low byte first on the wire.
struct CrcBytes {
    std::uint8_t low = 0xFF;
    std::uint8_t high = 0xFF;
};

// The two 256-entry tables of the table-driven CRC-16/MODBUS: CrcTableHi holds the low
// byte of each reflected step result, CrcTableLo its high byte (the tables keep their
// traditional names, which speak of the byte they end up in, not of their content).
extern const std::array<std::uint8_t, 256> CrcTableHi;
extern const std::array<std::uint8_t, 256> CrcTableLo;

// The largest payload a frame can carry before its CRC.
inline constexpr int kMaxPayload = 255;

// Device IDs that a frame may be built for: 0 is the bus broadcast, which every
// controller would obey without answering, and 248..255 are reserved addresses.
inline constexpr int kFirstDeviceId = 1;
inline constexpr int kLastDeviceId = 247;
bool isSendableDeviceId(int deviceId);

CrcBytes Crc16(std::span<const std::uint8_t> data);

// The data followed by its CRC; nullopt for an empty payload or one of more than 255 bytes.
std::optional<Bytes> AppendCrc(std::span<const std::uint8_t> data);

// A command text (hex digit pairs, blanks ignored) made into a frame with its CRC;
// nullopt for an empty text, an odd digit count, a non-hex character or more than
// 255 bytes. Nothing is ever half-converted.
std::optional<Bytes> HexToFrame(QStringView command);

// A received reply (hex text, blanks ignored) checked against its CRC: the bytes
// without the two CRC bytes when it matches, {0} when it does not, and an empty
// sequence for fewer than 3 or more than 257 bytes, an odd digit count or a non-hex
// character.
Bytes ParseReply(QStringView reply);

// A decimal number text written in upper-case hex with at least two digits;
// nullopt when the text is not a whole number from 0 on.
std::optional<QString> Hex2(QStringView decimal);

// The base-2 digits of a value, at least eight, most significant first.
QString ToBinary8(int value);

// A big-endian register value, divided by the divisor when it is above 0.
double WordValue(std::uint8_t high, std::uint8_t low, int divisor);

// Bytes as upper-case hex text without separators, as the receive handlers write them.
QString BytesToHex(std::span<const std::uint8_t> bytes);

// The fixed request tails that follow the device ID in a command text.
namespace request {
inline constexpr const char *kReadProductInfo = " 03 000A 0011";
inline constexpr const char *kReadLiveData = " 03 0100 0023";
inline constexpr const char *kReadLoadWorkingMode = " 03 E0 1D 0001";
inline constexpr const char *kReadControlParameters = " 03 E001 0021";
inline constexpr const char *kReadLoadMode = " 03 E01D 0003";
inline constexpr const char *kLoadOn = " 06 010A 0001";
inline constexpr const char *kLoadOff = " 06 010A 0000";
inline constexpr const char *kRs485RoleMaster = " 06 E327 0000";
inline constexpr const char *kRs485RoleSlave = " 06 E327 0001";
inline constexpr const char *kRestart = " 06 DF01 0001";
inline constexpr const char *kFactoryReset = " 78 0000 0001";
inline constexpr const char *kClearHistory = " 79 0000 0001";
}  // namespace request

// The frame of a fixed request for a device ID given as decimal text (read as the
// stations store it: its leading number, rounded). nullopt when the ID is not one
// that may be addressed (see isSendableDeviceId).
std::optional<Bytes> RequestFrame(QStringView deviceIdText, const char *tail);

// The device ID a station's text names, when it may be addressed.
std::optional<int> SendableDeviceId(QStringView deviceIdText);

}  // namespace lumaro::core
