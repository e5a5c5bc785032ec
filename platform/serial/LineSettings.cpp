/*
 * Parses a comma-separated line settings text into a LineSettings. Each of the four fields has its
 * own check: digits for the baud rate, a letter for parity, and small fixed tables for data and
 * stop bits. Any failing field makes the whole result nullopt.
 */
#include "platform/serial/LineSettings.h"

#include <QList>
#include <QString>
#include <array>
#include <utility>

namespace lumaro::platform {
namespace {

constexpr std::array<std::pair<char16_t, QSerialPort::Parity>, 5> kParities{{
    {u'N', QSerialPort::NoParity},
    {u'E', QSerialPort::EvenParity},
    {u'O', QSerialPort::OddParity},
    {u'M', QSerialPort::MarkParity},
    {u'S', QSerialPort::SpaceParity},
}};

constexpr std::array<std::pair<const char16_t *, QSerialPort::DataBits>, 4> kDataBits{{
    {u"5", QSerialPort::Data5},
    {u"6", QSerialPort::Data6},
    {u"7", QSerialPort::Data7},
    {u"8", QSerialPort::Data8},
}};

constexpr std::array<std::pair<const char16_t *, QSerialPort::StopBits>, 3> kStopBits{{
    {u"1", QSerialPort::OneStop},
    {u"1.5", QSerialPort::OneAndHalfStop},
    {u"2", QSerialPort::TwoStop},
}};

// Returns the value paired with the first entry whose text equals the key exactly, so "8" matches
// but " 8" or "08" does not.
template <typename Table>
std::optional<typename Table::value_type::second_type> lookUp(const Table &table, QStringView key)
{
    for (const auto &[text, value] : table)
        if (key == QStringView(text))
            return value;
    return std::nullopt;
}

std::optional<qint32> parseBaudRate(QStringView text)
{
    if (text.isEmpty())
        return std::nullopt;
    // Digits only: a sign is refused here, so "+9600" and "-1" fail before toInt sees them.
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    bool ok = false;
    const int baud = text.toInt(&ok);
    // ok is false when the digits overflow int, e.g. "99999999999"; the check for zero refuses "0"
    // and "000".
    if (!ok || baud <= 0)
        return std::nullopt;
    return baud;
}

std::optional<QSerialPort::Parity> parseParity(QStringView text)
{
    if (text.size() != 1)
        return std::nullopt;
    const char16_t letter = text[0].toUpper().unicode();
    for (const auto &[key, parity] : kParities)
        if (key == letter)
            return parity;
    return std::nullopt;
}

}  // namespace

std::optional<LineSettings> parseLineSettings(QStringView text)
{
    // Exactly four fields: "9600,N,8" gives three, and "9600,N,8,1," gives five (the last one
    // empty).
    const QList<QStringView> fields = text.split(u',');
    if (fields.size() != 4)
        return std::nullopt;
    const auto baud = parseBaudRate(fields[0]);
    const auto parity = parseParity(fields[1]);
    const auto dataBits = lookUp(kDataBits, fields[2]);
    const auto stopBits = lookUp(kStopBits, fields[3]);
    if (!baud || !parity || !dataBits || !stopBits)
        return std::nullopt;
    return LineSettings{*baud, *parity, *dataBits, *stopBits};
}

}  // namespace lumaro::platform
