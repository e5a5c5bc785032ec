#pragma once

#include "tests/support/OtherUser.h"

#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace lumaro::test {

// Whether no folder from `path` up to the root is one every user may write to.
bool belowNoSharedFolder(const QString &path);

// A fresh folder of root's (0755) that lies below no folder every user may write to, as a
// home folder or /srv does, and that `user` can reach: beside the test program, or in
// /run where the test program lies in a private folder (a clone in a 0700 home) or below
// a shared one. Removed when it goes; invalid where neither place will do, and the test
// then skips with `kUnsharedFolderMissing`.
class UnsharedFolder {
public:
    explicit UnsharedFolder(const OtherUser &user);

    bool isValid() const { return m_folder != nullptr; }
    QString path() const { return m_folder->path(); }

private:
    std::unique_ptr<QTemporaryDir> m_folder;
};

inline constexpr const char *kUnsharedFolderMissing =
    "no folder below no shared one that another user can reach: the test program's folder and /run "
    "are each private or below a folder every user may write to";

}  // namespace lumaro::test
