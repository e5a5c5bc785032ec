#pragma once

#include "app/core/FrameCodec.h"

#include <QDateTime>
#include <QString>
#include <array>
#include <optional>

namespace lumaro::history {

// One queued record of the data logger: the save cycle number, then the 19 texts of a
// CSV line (time, station, device ID and the live values in words and numbers).
inline constexpr int kRecordColumns = 20;
using LoggerRecord = std::array<QString, kRecordColumns>;

// The queue's column titles; those of columns 1 to 19 make the CSV header line and are
// part of the file format (columns 7 and 18 keep titles that do not describe them).
const std::array<const char *, kRecordColumns> &RecordTitles();

// The record of a stored live-data reply (73 bytes without CRC), decoded now;
// nothing for a reply of any other length.
std::optional<LoggerRecord> DecodeRealtimeRecord(const core::Bytes &reply, int saveCycle, const QString &station,
                                                 const QString &deviceId, const QDateTime &now);

// The header line and a record's line, without the line break: columns 1 to 19 joined
// by ","; a "," inside columns 2 to 19 becomes the full-width "，", column 1 stays.
QString HeaderLine();
QString RecordLine(const LoggerRecord &record);

}  // namespace lumaro::history
