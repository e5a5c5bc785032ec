#include "platform/base/IniProfile.h"

#include "platform/base/AnsiText.h"
#include "platform/base/LinkGuard.h"
#include "platform/base/ObeyedFile.h"
#include "platform/base/ProfileDocument.h"

#include <QFile>
#include <QHash>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace lumaro::platform {
namespace {

// What tells one state of a file from another without reading it: a replaced file
// (every write here replaces it) has a new inode, an edited one a new time or size. Its
// owner, mode and count of names decide whether a file that is obeyed is used.
struct FileStamp {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    uid_t owner = 0;
    gid_t group = 0;
    mode_t mode = 0;
    nlink_t links = 0;

    bool operator==(const FileStamp &o) const
    {
        return exists == o.exists && device == o.device && inode == o.inode && size == o.size
            && modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec && owner == o.owner
            && group == o.group && mode == o.mode && links == o.links;
    }
};

FileStamp stampOf(const QString &file)
{
    struct stat st {};
    if (::stat(QFile::encodeName(file).constData(), &st) != 0)
        return {};
    return {true, st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_uid, st.st_gid, st.st_mode, st.st_nlink};
}

qint64 nanoseconds(const timespec &t)
{
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

qint64 nowNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return nanoseconds(now);
}

struct CachedFile {
    FileStamp stamp;
    qint64 readAt = 0;
    std::shared_ptr<const ProfileDocument> document;
    std::optional<QString> refusal;  // why an obeyed file is not used

    // File times advance in ticks of the kernel's coarse clock (up to 10 ms): a change
    // of the same size within the tick of the last read keeps the stamp. So a file is
    // trusted only once its time lies well before the read.
    bool stillValid(const FileStamp &now) const
    {
        return stamp == now && (!now.exists || readAt - nanoseconds(now.modified) > kRacyWindow);
    }
    static constexpr qint64 kRacyWindow = 50'000'000;
};

// The parsed files, read again only when their stamp changed. A handful of files are
// ever in use (the settings file, a parameter file or two).
class ProfileCache {
public:
    std::shared_ptr<const ProfileDocument> document(const QString &file, ProfileUse use)
    {
        std::lock_guard lock(mutex_);
        return use == ProfileUse::Obeyed ? obeyedLocked(file).document : documentLocked(file);
    }

    std::optional<QString> refusal(const QString &file)
    {
        std::lock_guard lock(mutex_);
        return obeyedLocked(file).refusal;
    }

    bool write(const QString &file, const std::vector<ProfileWrite> &writes, ProfileAccess access, ProfileUse use)
    {
        std::lock_guard lock(mutex_);
        if (use == ProfileUse::Obeyed && obeyedLocked(file).refusal)
            return false;
        ProfileDocument next = use == ProfileUse::Obeyed ? *obeyedLocked(file).document : *documentLocked(file);
        if (!next.apply(writes))
            return false;
        // Replaced through the folder's handle, with every link on the way judged under
        // the shared-folder rule; a private file is 0600 before a byte is written.
        const ReplaceAccess mode = access == ProfileAccess::OwnerOnly ? ReplaceAccess::OwnerOnly : ReplaceAccess::KeepMode;
        if (!replaceGuarded(file, next.bytes(), mode).written)
            return false;
        remember(file, {stampOf(file), nowNanoseconds(), std::make_shared<const ProfileDocument>(std::move(next)),
                        std::nullopt});
        // What was written is read again, and judged, when it is next obeyed.
        obeyed_.remove(file);
        return true;
    }

private:
    std::shared_ptr<const ProfileDocument> documentLocked(const QString &file)
    {
        const FileStamp stamp = stampOf(file);
        if (auto it = files_.constFind(file); it != files_.cend() && it->stillValid(stamp))
            return it->document;
        const qint64 readAt = nowNanoseconds();
        QByteArray bytes;
        if (stamp.exists) {
            // Read through the link rule, and only a regular file: a FIFO or device at the
            // name is not waited on, and reads as no file, as does a refused link.
            const GuardedOpen opened = openGuarded(file, O_RDONLY | O_NONBLOCK);
            QFile f;
            if (opened.fd >= 0 && f.open(opened.fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
                bytes = f.readAll();
            else if (opened.fd >= 0)
                ::close(opened.fd);
        }
        auto document = std::make_shared<const ProfileDocument>(ProfileDocument::parse(bytes));
        remember(file, {stamp, readAt, document, std::nullopt});
        return document;
    }

    // The file read as one the program obeys: through openObeyed's handle, a file it
    // refuses reading as none.
    const CachedFile &obeyedLocked(const QString &file)
    {
        const FileStamp stamp = stampOf(file);
        if (auto it = obeyed_.constFind(file); it != obeyed_.cend() && it->stillValid(stamp))
            return *it;
        CachedFile cached{stamp, nowNanoseconds(), nullptr, std::nullopt};
        QByteArray bytes;
        if (stamp.exists) {
            ObeyedRead read = readObeyed(file);
            cached.refusal = read.refusal;
            if (read.ok())
                bytes = std::move(read.bytes);
        }
        cached.document = std::make_shared<const ProfileDocument>(ProfileDocument::parse(bytes));
        if (obeyed_.size() >= kMaxFiles && !obeyed_.contains(file))
            obeyed_.clear();
        return *obeyed_.insert(file, std::move(cached));
    }

    void remember(const QString &file, CachedFile cached)
    {
        if (files_.size() >= kMaxFiles && !files_.contains(file))
            files_.clear();
        files_.insert(file, std::move(cached));
    }

    static constexpr qsizetype kMaxFiles = 16;
    std::mutex mutex_;
    QHash<QString, CachedFile> files_;
    QHash<QString, CachedFile> obeyed_;
};

ProfileCache &cache()
{
    static ProfileCache instance;
    return instance;
}

}  // namespace

QString profileString(const ProfileDocument &document, const QString &section, const QString &key,
                      const QString &defaultValue, int bufferSize)
{
    const QString value = document.value(section, key).value_or(defaultValue);
    return truncateAnsi(value, std::max(0, bufferSize - 1));
}

int profileInt(const ProfileDocument &document, const QString &section, const QString &key, int defaultValue)
{
    const auto value = document.value(section, key);
    if (!value)
        return defaultValue;
    const QString t = value->trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+')))
        negative = t[i++] == QLatin1Char('-');
    qint64 n = 0;
    for (; i < t.size() && t[i].unicode() >= '0' && t[i].unicode() <= '9'; ++i) {
        n = n * 10 + (t[i].unicode() - '0');
        if (n > std::numeric_limits<int>::max())
            n = std::numeric_limits<int>::max();
    }
    return static_cast<int>(negative ? -n : n);
}

QString readProfileString(const QString &file, const QString &section, const QString &key,
                          const QString &defaultValue, int bufferSize, ProfileUse use)
{
    return profileString(*cache().document(file, use), section, key, defaultValue, bufferSize);
}

int readProfileInt(const QString &file, const QString &section, const QString &key, int defaultValue,
                   ProfileUse use)
{
    return profileInt(*cache().document(file, use), section, key, defaultValue);
}

QStringList readProfileKeys(const QString &file, const QString &section, ProfileUse use)
{
    return cache().document(file, use)->keys(section);
}

std::optional<QString> profileRefusal(const QString &file)
{
    return cache().refusal(file);
}

bool writeProfileString(const QString &file, const QString &section, const QString &key,
                        const QString &value, ProfileAccess access, ProfileUse use)
{
    return writeProfileStrings(file, {{section, key, value}}, access, use);
}

bool writeProfileStrings(const QString &file, const std::vector<ProfileWrite> &writes, ProfileAccess access,
                         ProfileUse use)
{
    return writes.empty() || cache().write(file, writes, access, use);
}

}  // namespace lumaro::platform
