#pragma once

#include "app/history/LoggerRecord.h"

#include <QDateTime>
#include <QString>
#include <cstdint>

namespace lumaro::test {

// A record whose state-of-charge column carries a serial number, to follow the order.
inline history::LoggerRecord numberedRecord(const QString &station, int serial)
{
    core::Bytes reply(73, 0);
    reply[4] = std::uint8_t(serial);
    return *history::DecodeRealtimeRecord(reply, 0, station, "1", QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
}

}  // namespace lumaro::test
