#pragma once

#include "app/core/FrameCodec.h"

#include <QString>
#include <cstdint>
#include <optional>

namespace lumaro::monitoring {

// Reply lengths (after the CRC is removed) by which the windows tell replies apart.
inline constexpr std::size_t kProductInfoLength = 37;
inline constexpr std::size_t kLiveDataLength = 73;
inline constexpr std::size_t kOneRegisterLength = 5;
inline constexpr std::size_t kHistoryDayLength = 23;
inline constexpr std::size_t kWriteAckLength = 6;

// The identification block, 17 registers from 0x000A.
struct ProductInfo {
    int maxSystemVoltage = 0;     // volts
    int ratedChargeCurrent = 0;   // amperes
    int ratedLoadCurrent = 0;     // amperes; 0 = no load output
    QString model;                // blanks at both ends removed
    QString hardwareVersion;      // "V1.0.5": the first version number
    QString softwareVersion;      // the device version the pages show
    QString serialNumber;         // four bytes, each at least two digits
};
std::optional<ProductInfo> DecodeProductInfoBlock(const core::Bytes &reply);

// The day statistics: today's inside the live block, and each history day record.
struct DailyStats {
    double minBatteryVoltage = 0;    // V
    double maxBatteryVoltage = 0;    // V
    double maxChargeCurrent = 0;     // A
    double maxDischargeCurrent = 0;  // A
    int maxChargePower = 0;          // W
    int maxDischargePower = 0;       // W
    int chargeAh = 0;
    int dischargeAh = 0;
    double generatedKWh = 0;
    double consumedKWh = 0;
};
// The ten registers starting at reply byte `first` (the high byte of the first one).
DailyStats DecodeDailyStats(const core::Bytes &reply, std::size_t first);

// The live block, 35 registers from 0x0100.
struct LiveData {
    int stateOfCharge = 0;       // per cent
    double batteryVoltage = 0;   // V
    double batteryCurrent = 0;   // A
    int controllerTemperature = 0;  // °C
    int batteryTemperature = 0;     // °C
    double loadVoltage = 0;
    double loadCurrent = 0;
    int loadPower = 0;
    double panelVoltage = 0;
    double panelCurrent = 0;
    int panelPower = 0;
    DailyStats today;
    int workDays = 0;
    int overDischargeCount = 0;
    int fullChargeCount = 0;
    std::uint32_t totalChargeAh = 0;
    std::uint32_t totalDischargeAh = 0;
    std::uint32_t totalGeneratedWh = 0;  // 0.001 kWh
    std::uint32_t totalConsumedWh = 0;
    bool loadOn = false;
    int chargingState = 0;
    std::uint16_t faultWord = 0;   // register 0x0121: the overview's and the logger's
    std::uint16_t faultWord2 = 0;  // register 0x0122: the live page's
};
std::optional<LiveData> DecodeLiveDataBlock(const core::Bytes &reply);

// A temperature byte: 0..128 are degrees, 129..255 minus (byte - 128) degrees.
int SignMagnitudeTemperature(std::uint8_t byte);

// "V" and three bytes in decimal joined by "." (1, 0, 5 → "V1.0.5").
QString VersionText(std::uint8_t a, std::uint8_t b, std::uint8_t c);

// A 32-bit total of two registers, high word first, from its first reply byte.
std::uint32_t Total32(const core::Bytes &reply, std::size_t first);

// A total in thousandths written with as many decimals as it needs (1500 → "1.5").
QString ThousandthsText(std::uint32_t value);

// The rated-voltage text of the highest system voltage (24, 48, 60, 72, 96), nullopt
// for any other value; and the rated load current's text.
std::optional<QString> SupportedVoltageText(int maxSystemVoltage);
QString RatedLoadText(int ratedLoadCurrent);

}  // namespace lumaro::monitoring
