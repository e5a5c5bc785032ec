/*
 * Builds the per-day history request frames, turns day replies into grid texts, and tidies and
 * reads the day count typed by the user.
 */
#include "app/history/HistoryDay.h"

#include "app/core/NumberText.h"
#include "app/monitoring/DailyStatsTexts.h"
#include "app/monitoring/DataBlocks.h"

#include <algorithm>

namespace lumaro::history {

std::optional<core::Bytes> HistoryDayRequest(int deviceId, int day)
{
    if (!core::isSendableDeviceId(deviceId) || day < 0 || day > kLastHistoryDay)
        return std::nullopt;
    // Day 5 gives start 0xF005, sent as high byte 0xF0 then low byte 0x05; the trailing 0x00, 0x0A
    // asks for ten registers.
    const int start = 0xF000 + day;
    const std::uint8_t frame[] = {static_cast<std::uint8_t>(deviceId), 0x03, static_cast<std::uint8_t>(start >> 8),
                                  static_cast<std::uint8_t>(start & 0xFF), 0x00, 0x0A};
    return core::AppendCrc(frame);
}

std::optional<std::array<QString, 10>> DecodeHistoryDay(const core::Bytes &reply)
{
    if (reply.size() != kHistoryReplyLength)
        return std::nullopt;
    // Decoding starts at byte 3, after the reply's leading bytes.
    return monitoring::DailyStatsTexts(monitoring::DecodeDailyStats(reply, 3));
}

QString SettledDayCount(const QString &text)
{
    const double days = core::LenientNumber(text);
    // "1825.4" is above the limit and becomes "1825", while "1825" itself stays as typed.
    if (days > kLastHistoryDay)
        return QString::number(kLastHistoryDay);
    if (days < 1)
        return QStringLiteral("1");
    return text;
}

std::optional<int> DaysToRead(const QString &text)
{
    const double days = core::LenientNumber(text);
    // Written as a negation so that a NaN result is rejected too.
    if (!(days > 0))
        return std::nullopt;
    // Capping at 1e9 before rounding keeps the value inside long long; "2.5" reads 2 days, "3000"
    // reads 1825.
    return static_cast<int>(std::min<long long>(core::RoundHalfEven(std::min(days, 1e9)), kLastHistoryDay));
}

}  // namespace lumaro::history
