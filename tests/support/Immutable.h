#pragma once

#include <QString>

namespace lumaro::test {

// Sets or clears the file system's immutable flag of a file or folder: while it is set,
// nobody (root included) writes, renames or deletes the file, or adds or removes names in
// the folder. Tests use it where a mode would not stop root. False where the file system
// or the process's rights do not allow it.
bool setImmutable(const QString &path, bool on);

// A folder that refuses every change while the object lives: its mode for an ordinary
// user, the immutable flag for root. ok() is false where neither works.
class LockedFolder {
public:
    explicit LockedFolder(QString folder);
    ~LockedFolder();
    LockedFolder(const LockedFolder &) = delete;
    LockedFolder &operator=(const LockedFolder &) = delete;
    bool ok() const { return m_ok; }

private:
    QString m_folder;
    bool m_immutable = false;
    bool m_ok = false;
};

}  // namespace lumaro::test
