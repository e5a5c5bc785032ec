#pragma once

#include <QString>

namespace lumaro::test {

// Makes a folder refuse new files, or a file refuse writes, while the object lives: its
// mode for an ordinary user, the immutable flag for root (whom modes do not stop).
// ok() is false where neither works (a file system without the flag).
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(QString folder);
    ~ReadOnlyFolder();
    ReadOnlyFolder(const ReadOnlyFolder &) = delete;
    ReadOnlyFolder &operator=(const ReadOnlyFolder &) = delete;

    bool ok() const { return m_ok; }
    void release();

private:
    QString m_folder;
    bool m_immutable = false;
    bool m_ok = false;
    unsigned m_mode = 0755;
};

}  // namespace lumaro::test
