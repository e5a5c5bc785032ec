/*
 * Decodes a 73-byte live-data reply into a logger record of twenty texts, and turns records into
 * CSV lines. Values are read as big-endian 16-bit words or single bytes at fixed offsets, and
 * written from the integers with fixed decimals. Status texts come from DescribeStatus in its
 * logger wording. HeaderLine and RecordLine both leave out column 0, the save cycle.
 */
#include "app/history/LoggerRecord.h"

#include "app/monitoring/DataBlocks.h"
#include "app/monitoring/StatusTexts.h"

#include <QStringList>

namespace lumaro::history {
namespace {

constexpr std::size_t kReplyLength = 73;

// The byte at `high` is the upper half: r[17] = 0x01 and r[18] = 0x2C give 300. The offsets used
// below reach byte 70 at most, inside a 73-byte reply.
int word(const core::Bytes &r, std::size_t high)
{
    return r[high] << 8 | r[high + 1];
}

// A whole number of tenths or hundredths written with exactly that many decimals, from
// the integer itself so no binary fraction can round it the wrong way.
QString scaled(int value, int decimals)
{
    // scaled(1234, 2) gives "12" and "34", so "12.34"; scaled(5, 2) pads the remainder to "05", so
    // "0.05". The callers pass 16-bit words, which are never negative.
    const int divisor = decimals == 1 ? 10 : 100;
    return QStringLiteral("%1.%2").arg(value / divisor).arg(value % divisor, decimals, 10, QLatin1Char('0'));
}

QString temperature(std::uint8_t byte)
{
    return QString::number(monitoring::SignMagnitudeTemperature(byte));
}

}  // namespace

const std::array<const char *, kRecordColumns> &RecordTitles()
{
    static const std::array<const char *, kRecordColumns> titles = {
        "autoid",           "Date Time",         "Station Name",       "Device ID",         "Array Current(A)",
        "Array Voltage(V)", "Array Power(W)",    "Working State",      "Battery Voltage(V)", "Battery Temp.(℃)",
        "Battery Current(A)", "Battery SOC(%)",  "Load Current(A)",    "Load Power(W)",     "Load Voltage(V)",
        "Load State",       "Device Temp.(℃)",   "Battery State",      "Charging State",    "Controller Working State",
    };
    return titles;
}

std::optional<LoggerRecord> DecodeRealtimeRecord(const core::Bytes &reply, int saveCycle, const QString &station,
                                                 const QString &deviceId, const QDateTime &now)
{
    // Checking the length first keeps every fixed offset below inside the reply.
    if (reply.size() != kReplyLength)
        return std::nullopt;
    const core::Bytes &r = reply;
    LoggerRecord rec;
    rec[0] = QString::number(saveCycle);
    rec[1] = now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    rec[2] = station;
    rec[3] = deviceId;
    const int panelVoltage = word(r, 17);
    // The array current reads "0.00" unless the array voltage word is above zero: voltage word 0
    // with current word 150 still gives "0.00".
    rec[4] = panelVoltage <= 0 ? QStringLiteral("0.00") : scaled(word(r, 19), 2);
    rec[5] = scaled(panelVoltage, 1);
    rec[6] = QString::number(word(r, 21));
    rec[8] = scaled(word(r, 5), 1);
    rec[16] = temperature(r[9]);
    rec[10] = scaled(word(r, 7), 2);
    // The battery SOC is the single byte at offset 4, written as a plain integer.
    rec[11] = QString::number(r[4]);
    rec[12] = scaled(word(r, 13), 2);
    rec[13] = QString::number(word(r, 15));
    rec[14] = scaled(word(r, 11), 1);
    rec[9] = temperature(r[10]);
    // The load-on flag is bit 7 of byte 67; byte 68 and the word at 69 carry the status bits.
    const bool loadOn = r[67] & 0x80;
    const monitoring::StatusTexts status =
        monitoring::DescribeStatus(monitoring::Wording::Logger, loadOn, r[68], std::uint16_t(word(r, 69)));
    rec[7] = status.charging;
    rec[15] = status.load;
    rec[17] = status.battery;
    rec[18] = status.panel;
    rec[19] = status.controller;
    return rec;
}

QString HeaderLine()
{
    QStringList titles;
    for (int c = 1; c < kRecordColumns; ++c)
        titles << QString::fromUtf8(RecordTitles()[c]);
    return titles.join(u',');
}

QString RecordLine(const LoggerRecord &record)
{
    QStringList texts{record[1]};
    // The copy is needed because replace changes its string in place: "A,B" becomes "A，B", so a
    // comma in a name cannot add a column.
    for (int c = 2; c < kRecordColumns; ++c)
        texts << QString(record[c]).replace(u',', u'，');
    return texts.join(u',');
}

}  // namespace lumaro::history
