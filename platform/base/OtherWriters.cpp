#include "platform/base/OtherWriters.h"
#include "platform/base/LinkGuard.h"

#include <QByteArray>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <endian.h>
#include <functional>
#include <fcntl.h>
#include <grp.h>
#include <linux/posix_acl.h>
#include <linux/posix_acl_xattr.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace lumaro::platform {

bool userInGroup(gid_t group)
{
    if (group == ::getegid())
        return true;
    const int count = ::getgroups(0, nullptr);
    if (count <= 0)
        return false;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    const int got = ::getgroups(count, groups.data());
    return got > 0 && std::find(groups.begin(), groups.begin() + got, group) != groups.begin() + got;
}

namespace {

QString foreignGroup(gid_t group)
{
    const struct group *entry = ::getgrgid(group);
    const QString name = entry ? QStringLiteral("the group %1 (group ID %2)").arg(QString::fromLocal8Bit(entry->gr_name)).arg(group)
                               : QStringLiteral("the group ID %1").arg(group);
    return name + QStringLiteral(", which this user is not in");
}

// The access list's raw form, as the kernel keeps it in the system.posix_acl_access
// attribute; empty when the file has none (or the file system keeps none), nothing when
// it cannot be read. A handle opened with O_PATH cannot be asked directly: its entry in
// /proc/self/fd leads to the very file it holds, whatever its name is now. A folder is
// opened again through its handle where /proc is missing.
std::optional<QByteArray> accessList(int handle, const struct stat &st)
{
    const char attribute[] = "system.posix_acl_access";
    const auto read = [&](const std::function<ssize_t(void *, std::size_t)> &get) -> std::optional<QByteArray> {
        for (int attempt = 0; attempt < 4; ++attempt) {
            const ssize_t size = get(nullptr, 0);
            if (size < 0)
                return errno == ENODATA || errno == ENOTSUP ? std::optional<QByteArray>(QByteArray()) : std::nullopt;
            QByteArray bytes(size, Qt::Uninitialized);
            const ssize_t got = get(bytes.data(), std::size_t(bytes.size()));
            if (got >= 0)
                return bytes.left(got);
            if (errno != ERANGE)  // ERANGE: the list grew meanwhile
                return errno == ENODATA || errno == ENOTSUP ? std::optional<QByteArray>(QByteArray()) : std::nullopt;
        }
        return std::nullopt;
    };
    const QByteArray proc = "/proc/self/fd/" + QByteArray::number(handle);
    std::optional<QByteArray> list = read([&](void *to, std::size_t size) {
        return ::getxattr(proc.constData(), attribute, to, size);
    });
    if (list || !S_ISDIR(st.st_mode))
        return list;
    const int folder = ::openat(handle, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return std::nullopt;
    list = read([&](void *to, std::size_t size) { return ::fgetxattr(folder, attribute, to, size); });
    ::close(folder);
    return list;
}

}  // namespace

std::optional<QString> otherWriters(int handle, const struct stat &st)
{
    if (st.st_mode & S_IWOTH)
        return QStringLiteral("every user");
    // With an access list the mode's group bits are its mask, which bounds every entry but
    // the owner's and others': without write there, no entry gives write to anyone.
    if (!(st.st_mode & S_IWGRP))
        return std::nullopt;
    const std::optional<QByteArray> list = accessList(handle, st);
    if (!list)
        return QStringLiteral("whoever its access list names, which cannot be read");
    if (list->isEmpty())
        return userInGroup(st.st_gid) ? std::nullopt : std::optional<QString>(foreignGroup(st.st_gid));

    posix_acl_xattr_header header {};
    const std::size_t entrySize = sizeof(posix_acl_xattr_entry);
    if (std::size_t(list->size()) < sizeof header || (std::size_t(list->size()) - sizeof header) % entrySize != 0)
        return QStringLiteral("whoever its access list names, which cannot be read");
    std::memcpy(&header, list->constData(), sizeof header);
    if (le32toh(header.a_version) != POSIX_ACL_XATTR_VERSION)
        return QStringLiteral("whoever its access list names, which cannot be read");
    struct Entry {
        std::uint16_t tag, perm;
        std::uint32_t id;
    };
    std::vector<Entry> entries;
    bool maskWrites = true;  // no mask: the entries apply as they stand
    for (std::size_t at = sizeof header; at < std::size_t(list->size()); at += entrySize) {
        posix_acl_xattr_entry raw {};
        std::memcpy(&raw, list->constData() + at, entrySize);
        const Entry entry{le16toh(raw.e_tag), le16toh(raw.e_perm), le32toh(raw.e_id)};
        if (entry.tag == ACL_MASK)
            maskWrites = entry.perm & ACL_WRITE;
        entries.push_back(entry);
    }
    if (!maskWrites)
        return std::nullopt;
    for (const Entry &entry : entries) {
        if (!(entry.perm & ACL_WRITE))
            continue;
        switch (entry.tag) {
        case ACL_USER:
            // An entry for the owner never applies: the kernel takes the owner's own first.
            if (entry.id != ::geteuid() && entry.id != 0 && entry.id != st.st_uid)
                return ownerName(entry.id) + QStringLiteral(", through its access list");
            break;
        case ACL_GROUP_OBJ:
            if (!userInGroup(st.st_gid))
                return foreignGroup(st.st_gid);
            break;
        case ACL_GROUP:
            if (!userInGroup(entry.id))
                return foreignGroup(entry.id) + QStringLiteral(", through its access list");
            break;
        case ACL_OTHER:
            return QStringLiteral("every user");
        default:
            break;
        }
    }
    return std::nullopt;
}

}  // namespace lumaro::platform
