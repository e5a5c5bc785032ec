#pragma once

#include "platform/base/GuardedPlace.h"

#include <QHash>
#include <QString>
#include <optional>

namespace lumaro::tabulo {

// The folder that receives the template copies, opened once and judged on its handle.
// The copies hold the database's values until the office has them, so the folder is used
// only as a folder of the user's own that no one else may enter (mode 0700), as Qt
// judges the user's runtime folder: one of the user's own that others may enter is made
// 0700 first, a folder another user made is refused, since whoever can write there can
// swap a copy for a file of their own and read what the report puts in it. Copies are then made in that very
// folder, through its handle, whatever is renamed along its path meanwhile.
class ReportCopyFolder {
public:
    explicit ReportCopyFolder(const QString &path);
    ~ReportCopyFolder();
    ReportCopyFolder(const ReportCopyFolder &) = delete;
    ReportCopyFolder &operator=(const ReportCopyFolder &) = delete;

    const QString &path() const { return m_path; }
    bool isOpen() const { return m_fd >= 0; }
    // Why the folder is not used (another user's, a link the rule refuses, a FIFO or
    // other thing that is no folder); nothing when it is open and sound, or missing.
    const std::optional<QString> &refusal() const { return m_refusal; }

    // Creates a new file of that name in the folder (0666 less the umask), never over an
    // existing name or through a link: the open handle, or -1 with errno set.
    int createFile(const QString &name) const;
    // Removes a file createFile made in the folder, while its name still names it.
    void removeFile(const QString &name) const;

private:
    QString m_path;
    int m_fd = -1;
    std::optional<QString> m_refusal;
    mutable QHash<QString, platform::FileIdentity> m_made;
};

}  // namespace lumaro::tabulo
