#pragma once

#include <QByteArray>
#include <sys/stat.h>
#include <sys/types.h>

namespace lumaro::platform {

// Which file: its device and inode.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileIdentity &) const = default;
};

FileIdentity identityOf(const struct stat &st);

// Whether `name` in the folder (a handle) names that very file now, not a link to it and
// not another file put in its place.
bool namesFile(int folder, const QByteArray &name, const FileIdentity &file);

// A new file `name` in the folder (a handle the guarded layer judged, such as a folder
// opened with openGuarded), made with `mode` less the umask, never over an existing name
// and never through a link: the open handle for writing, or -1 with errno set.
int createInFolder(int folder, const QByteArray &name, mode_t mode);

// Removes `name` from the folder only while it names that very file: one that another
// user has put at the name since stays. False when nothing was removed.
bool removeFromFolder(int folder, const QByteArray &name, const FileIdentity &file);

// Where a guarded open found its file: the folder reached after every link on the way
// was judged, held open, the file's name in it, and which file was opened. The file is
// reached through this handle afterwards, never by its path again: a folder on the way
// that is swapped for a link meanwhile leads nowhere else.
class GuardedPlace {
public:
    GuardedPlace() = default;
    // Takes over the folder handle.
    GuardedPlace(int folder, QByteArray name, FileIdentity file);
    GuardedPlace(GuardedPlace &&other) noexcept;
    GuardedPlace &operator=(GuardedPlace &&other) noexcept;
    GuardedPlace(const GuardedPlace &) = delete;
    GuardedPlace &operator=(const GuardedPlace &) = delete;
    ~GuardedPlace();

    bool isValid() const { return m_folder >= 0; }
    const FileIdentity &file() const { return m_file; }

    // Removes the file's name from the folder held, only while that name still names the
    // file that was opened: a file that another user has put at the name since stays.
    // False when nothing was removed.
    bool removeIfSame() const;

private:
    void close();

    int m_folder = -1;
    QByteArray m_name;
    FileIdentity m_file;
};

}  // namespace lumaro::platform
