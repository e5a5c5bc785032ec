#pragma once

#include <QString>
#include <QTemporaryDir>
#include <sys/types.h>

namespace lumaro::test {

// A folder like the shared temporary folder (world-writable and sticky, mode 01777)
// in a temporary folder of its own, where a test plays another local user who plants
// links. Planting a link owned by someone else needs root, as the tests run.
class SharedFolder {
public:
    // A user id that is neither root nor the test's: "nobody" on Debian.
    static constexpr uid_t kOtherUser = 65534;

    explicit SharedFolder(mode_t mode = 01777);

    bool isValid() const { return m_valid; }
    QString path() const { return m_path; }
    QString file(const QString &name) const { return m_path + QLatin1Char('/') + name; }

    // Makes `name` a symbolic link to `target` owned by `owner`; false when that fails
    // (not root).
    bool plantLink(const QString &name, const QString &target, uid_t owner = kOtherUser) const;
    // Gives the folder itself to `owner`.
    bool setOwner(uid_t owner) const;

private:
    QTemporaryDir m_base;
    QString m_path;
    bool m_valid = false;
};

}  // namespace lumaro::test
