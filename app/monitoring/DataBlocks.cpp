/*
 * Decodes the controller's reply blocks into plain structures and formats a few of their values.
 * Registers are read as big-endian byte pairs at fixed offsets. Each block decoder checks the
 * reply's exact length first and returns nullopt on any other length. DecodeDailyStats reads from
 * an offset the caller gives and does no check of its own; DecodeLiveDataBlock calls it at byte
 * 25.
 */
#include "app/monitoring/DataBlocks.h"

namespace lumaro::monitoring {
namespace {

// High byte first: the bytes 0x01 and 0x2C give 300. The caller keeps i + 1 inside the reply.
int word(const core::Bytes &r, std::size_t i)
{
    return r[i] * 256 + r[i + 1];
}

double scaled(const core::Bytes &r, std::size_t i, int divisor)
{
    return core::WordValue(r[i], r[i + 1], divisor);
}

}  // namespace

// Values 0 to 128 stay as they are, so 128 means +128 degrees; 130 gives -(130 - 128) = -2.
int SignMagnitudeTemperature(std::uint8_t byte)
{
    return byte <= 128 ? byte : -(byte - 128);
}

QString VersionText(std::uint8_t a, std::uint8_t b, std::uint8_t c)
{
    return QStringLiteral("V%1.%2.%3").arg(a).arg(b).arg(c);
}

// The high word times 65536 plus the low word, in unsigned arithmetic: the words 1 and 2 give
// 65538.
std::uint32_t Total32(const core::Bytes &reply, std::size_t first)
{
    return static_cast<std::uint32_t>(word(reply, first)) * 65536u + static_cast<std::uint32_t>(word(reply, first + 2));
}

// The fraction is padded to three digits, then its trailing zeros are dropped: 1050 gives "1" and
// "050", then "05", so the text is "1.05". 2000 gives just "2".
QString ThousandthsText(std::uint32_t value)
{
    QString text = QString::number(value / 1000);
    const std::uint32_t fraction = value % 1000;
    if (fraction == 0)
        return text;
    QString digits = QString::number(fraction).rightJustified(3, u'0');
    while (digits.endsWith(u'0'))
        digits.chop(1);
    return text + u'.' + digits;
}

// Reads fixed offsets of the length-checked reply: the ratings at bytes 3 to 5, sixteen model
// bytes from byte 8, the two versions from bytes 24 and 28, and the serial number from bytes 31 to
// 34.
std::optional<ProductInfo> DecodeProductInfoBlock(const core::Bytes &r)
{
    if (r.size() != kProductInfoLength)
        return std::nullopt;
    ProductInfo info;
    info.maxSystemVoltage = r[3];
    info.ratedChargeCurrent = r[4];
    info.ratedLoadCurrent = r[5];
    QString model;
    // One character per byte; bytes from 128 on are taken as Latin-1, since a single
    // byte of a double-byte code page names no character.
    for (std::size_t i = 8; i <= 23; ++i)
        model += QChar(r[i]);
    // Only blanks are trimmed: other filler bytes (NUL among them) stay in the text.
    while (model.startsWith(u' '))
        model.remove(0, 1);
    while (model.endsWith(u' '))
        model.chop(1);
    info.model = model;
    info.hardwareVersion = VersionText(r[24], r[25], r[26]);
    info.softwareVersion = VersionText(r[28], r[29], r[30]);
    for (std::size_t i = 31; i <= 34; ++i)
        info.serialNumber += QString::number(r[i]).rightJustified(2, u'0');
    return info;
}

// Reads twenty bytes from first. Voltages are scaled by 10, currents by 100 and energies by 1000;
// powers and ampere-hours are whole registers.
DailyStats DecodeDailyStats(const core::Bytes &r, std::size_t first)
{
    DailyStats s;
    s.minBatteryVoltage = scaled(r, first, 10);
    s.maxBatteryVoltage = scaled(r, first + 2, 10);
    s.maxChargeCurrent = scaled(r, first + 4, 100);
    s.maxDischargeCurrent = scaled(r, first + 6, 100);
    s.maxChargePower = word(r, first + 8);
    s.maxDischargePower = word(r, first + 10);
    s.chargeAh = word(r, first + 12);
    s.dischargeAh = word(r, first + 14);
    s.generatedKWh = scaled(r, first + 16, 1000);
    s.consumedKWh = scaled(r, first + 18, 1000);
    return s;
}

std::optional<LiveData> DecodeLiveDataBlock(const core::Bytes &r)
{
    if (r.size() != kLiveDataLength)
        return std::nullopt;
    LiveData d;
    d.stateOfCharge = r[4];
    d.batteryVoltage = scaled(r, 5, 10);
    d.batteryCurrent = scaled(r, 7, 100);
    d.controllerTemperature = SignMagnitudeTemperature(r[9]);
    d.batteryTemperature = SignMagnitudeTemperature(r[10]);
    d.loadVoltage = scaled(r, 11, 10);
    d.loadCurrent = scaled(r, 13, 100);
    d.loadPower = word(r, 15);
    d.panelVoltage = scaled(r, 17, 10);
    d.panelCurrent = scaled(r, 19, 100);
    d.panelPower = word(r, 21);
    d.today = DecodeDailyStats(r, 25);
    d.workDays = word(r, 45);
    d.overDischargeCount = word(r, 47);
    d.fullChargeCount = word(r, 49);
    d.totalChargeAh = Total32(r, 51);
    d.totalDischargeAh = Total32(r, 55);
    d.totalGeneratedWh = Total32(r, 59);
    d.totalConsumedWh = Total32(r, 63);
    // Only the top bit of byte 67 carries the load state.
    d.loadOn = (r[67] & 0x80) != 0;
    d.chargingState = r[68];
    d.faultWord = static_cast<std::uint16_t>(word(r, 69));
    d.faultWord2 = static_cast<std::uint16_t>(word(r, 71));
    return d;
}

// Only an exact match yields a text, so 12 or 36 give nullopt.
std::optional<QString> SupportedVoltageText(int maxSystemVoltage)
{
    static constexpr std::pair<int, const char *> texts[] = {
        {24, "12/24(V)"}, {48, "12/24/36/48(V)"}, {60, "12/24/36/48/60(V)"},
        {72, "12/24/36/48/60/72(V)"}, {96, "12/24/36/48/60/96(V)"}};
    for (const auto &[volts, text] : texts)
        if (volts == maxSystemVoltage)
            return QString::fromLatin1(text);
    return std::nullopt;
}

QString RatedLoadText(int ratedLoadCurrent)
{
    // A rated load current of 0 means the device has no load output, so that case is shown as a
    // text instead of a number.
    return ratedLoadCurrent == 0 ? QStringLiteral("该设备无负载") : QString::number(ratedLoadCurrent);
}

}  // namespace lumaro::monitoring
