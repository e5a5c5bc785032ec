#pragma once

#include "platform/base/GuardedPlace.h"

#include <QByteArray>
#include <QString>
#include <utility>

namespace lumaro::history {

// One of the data logger's CSV files, open for appending. Every logger file is opened
// through open(), the one place that decides whether a path may be written; the file
// is closed when the object goes.
class LoggerFile {
public:
    enum class Mode {
        Append,  // an existing file
        Create,  // a new file; fails when one of that name is there
    };
    static LoggerFile open(const QString &path, Mode mode);

    LoggerFile(LoggerFile &&other) noexcept;
    LoggerFile &operator=(LoggerFile &&other) noexcept;
    LoggerFile(const LoggerFile &) = delete;
    LoggerFile &operator=(const LoggerFile &) = delete;
    ~LoggerFile();

    bool isOpen() const { return m_fd >= 0; }

    // Writes the bytes at the end of the file in one call; a short write (a full disk)
    // is cut off again, so the file never ends in part of a line.
    bool appendWhole(const QByteArray &bytes);

    // Removes the file (one the logger started and could not fill) from the folder it
    // was opened in, through that folder's handle, and only while its name there still
    // names it: a folder on the path swapped for a link since leads nowhere else.
    bool takeBack();

private:
    LoggerFile(int fd, platform::GuardedPlace place) : m_fd(fd), m_place(std::move(place)) {}
    int m_fd = -1;
    platform::GuardedPlace m_place;
};

}  // namespace lumaro::history
