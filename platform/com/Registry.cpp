#include "platform/com/Registry.h"

#include "platform/base/LinkGuard.h"
#include "platform/com/TypeLibrary.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QThread>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumaro::com {
namespace {

Q_LOGGING_CATEGORY(lcRegistry, "lumaro.com.registry")

constexpr auto formatName = "lumaro-com-registry";
constexpr int formatVersion = 1;

QJsonObject toJson(const RegistryContents &c)
{
    QJsonObject progIds;
    for (auto it = c.progIds.cbegin(); it != c.progIds.cend(); ++it)
        progIds.insert(it.key(), guidText(it.value()));
    QJsonObject classes;
    for (auto it = c.classes.cbegin(); it != c.classes.cend(); ++it) {
        const ClassEntry &e = it.value();
        classes.insert(guidText(it.key()),
                       QJsonObject{{"name", e.name}, {"progid", e.progId}, {"server", e.server},
                                   {"typelib", guidText(e.typeLib)}, {"version", e.version},
                                   {"control", e.control}, {"threading", "Apartment"}});
    }
    QJsonObject typeLibs;
    for (auto it = c.typeLibs.cbegin(); it != c.typeLibs.cend(); ++it) {
        const TypeLibEntry &e = it.value();
        typeLibs.insert(guidText(it.key()),
                        QJsonObject{{"name", e.name}, {"version", e.version}, {"path", e.path}});
    }
    QJsonObject interfaces;
    for (auto it = c.interfaces.cbegin(); it != c.interfaces.cend(); ++it) {
        interfaces.insert(guidText(it.key()),
                          QJsonObject{{"name", it.value().name}, {"typelib", guidText(it.value().typeLib)}});
    }
    return QJsonObject{{"format", formatName}, {"version", formatVersion}, {"progids", progIds},
                       {"classes", classes}, {"typelibs", typeLibs}, {"interfaces", interfaces}};
}

bool fromJson(const QJsonObject &o, RegistryContents *c)
{
    if (o.value("format").toString() != QLatin1String(formatName) || o.value("version").toInt() != formatVersion)
        return false;
    const QJsonObject progIds = o.value("progids").toObject();
    for (auto it = progIds.begin(); it != progIds.end(); ++it) {
        const QUuid clsid = guidFromText(it.value().toString());
        if (clsid.isNull())
            return false;
        c->progIds.insert(it.key(), clsid);
    }
    const QJsonObject classes = o.value("classes").toObject();
    for (auto it = classes.begin(); it != classes.end(); ++it) {
        const QUuid clsid = guidFromText(it.key());
        const QJsonObject e = it.value().toObject();
        if (clsid.isNull())
            return false;
        c->classes.insert(clsid, ClassEntry{e.value("name").toString(), e.value("progid").toString(),
                                            e.value("server").toString(),
                                            guidFromText(e.value("typelib").toString()),
                                            e.value("version").toString(), e.value("control").toBool()});
    }
    const QJsonObject typeLibs = o.value("typelibs").toObject();
    for (auto it = typeLibs.begin(); it != typeLibs.end(); ++it) {
        const QUuid libid = guidFromText(it.key());
        const QJsonObject e = it.value().toObject();
        if (libid.isNull())
            return false;
        c->typeLibs.insert(libid, TypeLibEntry{e.value("name").toString(), e.value("version").toString(),
                                               e.value("path").toString()});
    }
    const QJsonObject interfaces = o.value("interfaces").toObject();
    for (auto it = interfaces.begin(); it != interfaces.end(); ++it) {
        const QUuid iid = guidFromText(it.key());
        const QJsonObject e = it.value().toObject();
        if (iid.isNull())
            return false;
        c->interfaces.insert(iid, InterfaceEntry{e.value("name").toString(),
                                                 guidFromText(e.value("typelib").toString())});
    }
    return true;
}

QString xdgDataHome()
{
    // The XDG rules: an unset, empty or relative value means the default.
    const QString value = qEnvironmentVariable("XDG_DATA_HOME");
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return value;
    return QDir::homePath() + QStringLiteral("/.local/share");
}

// Whether the group is the user's own private group (named as the user, the user's
// primary group, no listed members): a registry written under the umask 002 that such
// systems give their users is group-writable, yet no one else can write it.
bool isPrivateGroupOfUser(gid_t gid)
{
    if (gid != ::getegid())
        return false;
    const struct passwd *user = ::getpwuid(::geteuid());
    const struct group *group = ::getgrgid(gid);
    return user && group && user->pw_gid == gid && std::strcmp(user->pw_name, group->gr_name) == 0
           && (!group->gr_mem || !group->gr_mem[0]);
}

// Why a registry file, judged on its open handle, is not to be read: the libraries it
// names are loaded and run, so it must be a plain file that only the user or root could
// have written.
std::optional<QString> untrusted(const QString &file, const struct stat &st)
{
    if (!S_ISREG(st.st_mode))
        return QStringLiteral("The registry file %1 is not used: it is not a plain file.").arg(file);
    if (st.st_uid != ::geteuid() && st.st_uid != 0)
        return QStringLiteral("The registry file %1 is not used: it belongs to another user (user ID %2), "
                              "not to you or root.")
            .arg(file)
            .arg(st.st_uid);
    if ((st.st_mode & S_IWOTH) || ((st.st_mode & S_IWGRP) && !isPrivateGroupOfUser(st.st_gid)))
        return QStringLiteral("The registry file %1 is not used: others may write to it (mode %2).")
            .arg(file, QString::number(st.st_mode & 07777, 8).rightJustified(4, u'0'));
    return std::nullopt;
}

// The registry file opened for reading: the handle, or that the file is missing, or why
// it is refused or failed.
struct OpenedRegistry {
    int fd = -1;
    bool missing = false;
    std::optional<QString> refusal;
};

OpenedRegistry openRegistry(const QString &file)
{
    // O_NONBLOCK: a FIFO at the name is judged and refused, not waited on.
    const platform::GuardedOpen open = platform::openGuarded(file, O_RDONLY | O_NONBLOCK);
    if (open.refusal)
        return {-1, false, open.refusal};
    if (open.fd < 0 && (open.error == ENXIO || open.error == EISDIR))
        return {-1, false, QStringLiteral("The registry file %1 is not used: it is not a plain file.").arg(file)};
    if (open.fd < 0)
        return {-1, open.error == ENOENT, std::nullopt};
    struct stat st {};
    std::optional<QString> refusal;
    if (::fstat(open.fd, &st) != 0)
        refusal = QStringLiteral("The registry file %1 cannot be examined.").arg(file);
    else
        refusal = untrusted(file, st);
    if (refusal) {
        ::close(open.fd);
        return {-1, false, refusal};
    }
    return {open.fd, false, std::nullopt};
}

// The lock every change of the registry holds: flock(2) on a plain file beside it that
// stays in place, so no stale lock is ever judged or removed. It is opened through the
// link rule and without waiting on a FIFO; closing the handle lets go of the lock. The
// file is the user's alone (0600): another user who could open it could hold the lock
// and keep every registration waiting.
class RegistryLock {
public:
    RegistryLock() = default;
    RegistryLock(const RegistryLock &) = delete;
    RegistryLock &operator=(const RegistryLock &) = delete;
    ~RegistryLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    // Opens the lock file; nothing, or why it cannot be used.
    std::optional<QString> open(const QString &path)
    {
        const platform::GuardedOpen open = platform::openGuarded(path, O_RDONLY | O_CREAT | O_NONBLOCK, 0600);
        if (open.refusal)
            return open.refusal;
        if (open.fd < 0 && (open.error == ENXIO || open.error == EISDIR))
            return QStringLiteral("The registry lock %1 is not a plain file.").arg(path);
        if (open.fd < 0)
            return QStringLiteral("The registry lock %1 cannot be opened: %2.")
                .arg(path, QString::fromLocal8Bit(::strerror(open.error)));
        m_fd = open.fd;
        struct stat st {};
        if (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode))
            return QStringLiteral("The registry lock %1 is not a plain file.").arg(path);
        // A lock file an earlier build made readable by everyone is made the user's alone.
        if (st.st_uid == ::geteuid() && (st.st_mode & 07777) != 0600)
            ::fchmod(m_fd, 0600);
        return std::nullopt;
    }

    // Takes the lock, waiting up to the timeout; nothing, or why it was not had.
    std::optional<QString> take(const QString &path, int timeoutMs)
    {
        if (std::optional<QString> problem = open(path))
            return problem;
        const QDeadlineTimer deadline(timeoutMs);
        for (;;) {
            if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0)
                return std::nullopt;
            if (errno != EWOULDBLOCK && errno != EINTR)
                return QStringLiteral("The registry lock %1 cannot be taken: %2.")
                    .arg(path, QString::fromLocal8Bit(::strerror(errno)));
            if (deadline.hasExpired())
                return heldMessage(path, timeoutMs);
            QThread::msleep(20);
        }
    }

    // Whether another process holds the lock opened at the path now: the message that
    // says so, else nothing.
    std::optional<QString> held(const QString &path) const
    {
        if (m_fd < 0 || ::flock(m_fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK)
            return std::nullopt;
        return heldMessage(path, -1);
    }

private:
    static QString heldMessage(const QString &path, int waitedMs)
    {
        QString text = QStringLiteral("The registry is locked by another process (lock file %1)").arg(path);
        if (waitedMs >= 0)
            text += QStringLiteral(", still after %1 s of waiting").arg(waitedMs / 1000.0);
        return text + u'.';
    }

    int m_fd = -1;
};

void eraseProgId(RegistryContents &c, QStringView progId)
{
    for (auto it = c.progIds.begin(); it != c.progIds.end();) {
        if (QStringView(it.key()).compare(progId, Qt::CaseInsensitive) == 0)
            it = c.progIds.erase(it);
        else
            ++it;
    }
}

}  // namespace

std::optional<QUuid> RegistryContents::classOfProgId(QStringView progId) const
{
    for (auto it = progIds.cbegin(); it != progIds.cend(); ++it) {
        if (QStringView(it.key()).compare(progId, Qt::CaseInsensitive) == 0)
            return it.value();
    }
    return std::nullopt;
}

void RegistryContents::addLibrary(const TypeLibrary &lib, const QString &path)
{
    typeLibs.insert(lib.libid, TypeLibEntry{lib.name, lib.version, path});
    for (const ClassInfo &c : lib.classes) {
        interfaces.insert(c.interface.iid, InterfaceEntry{c.interface.name, lib.libid});
        if (!c.events.isNull())
            interfaces.insert(c.events.iid, InterfaceEntry{c.events.name, lib.libid});
        if (!c.creatable)
            continue;
        classes.insert(c.clsid, ClassEntry{c.name, c.progId, path, lib.libid, lib.version, c.control});
        eraseProgId(*this, c.progId);
        progIds.insert(c.progId, c.clsid);
    }
}

void RegistryContents::removeLibrary(const TypeLibrary &lib)
{
    typeLibs.remove(lib.libid);
    for (const ClassInfo &c : lib.classes) {
        interfaces.remove(c.interface.iid);
        if (!c.events.isNull())
            interfaces.remove(c.events.iid);
        classes.remove(c.clsid);
        // A program identifier that another class took over since is that class's now.
        const std::optional<QUuid> owner = classOfProgId(c.progId);
        if (owner && *owner == c.clsid)
            eraseProgId(*this, c.progId);
    }
}

QString Registry::defaultLocation()
{
    const QString overridden = qEnvironmentVariable("LUMARO_COM_REGISTRY");
    if (!overridden.isEmpty())
        return QFileInfo(overridden).absoluteFilePath();
    return xdgDataHome() + QStringLiteral("/lumaro/com-registry.json");
}

Registry::Registry(QString file) : m_file(std::move(file)) {}

HResult Registry::read(RegistryContents *out) const
{
    bool missing = false;
    return load(out, &missing);
}

std::optional<QString> Registry::refusal() const
{
    const OpenedRegistry opened = openRegistry(m_file);
    if (opened.fd >= 0)
        ::close(opened.fd);
    return opened.refusal;
}

QString Registry::lockFile() const
{
    return m_file + QStringLiteral(".lock");
}

std::optional<QString> Registry::lockProblem() const
{
    if (!QFileInfo::exists(lockFile()) && !QFileInfo(lockFile()).isSymLink())
        return std::nullopt;
    RegistryLock lock;
    if (std::optional<QString> problem = lock.open(lockFile()))
        return problem;
    return lock.held(lockFile());
}

HResult Registry::load(RegistryContents *out, bool *missing) const
{
    *out = {};
    const OpenedRegistry opened = openRegistry(m_file);
    *missing = opened.missing;
    if (opened.missing)
        return hr::Ok;
    if (opened.refusal)
        qCWarning(lcRegistry).noquote() << *opened.refusal;
    QFile f;
    if (opened.fd < 0 || !f.open(opened.fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return hr::ReadRegistry;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject() || !fromJson(doc.object(), out)) {
        *out = {};
        return hr::ReadRegistry;
    }
    return hr::Ok;
}

HResult Registry::update(const std::function<bool(RegistryContents &)> &change, int lockTimeoutMs)
{
    const QFileInfo info(m_file);
    if (platform::makePathGuarded(info.absolutePath()) != 0)
        return hr::WriteRegistry;
    RegistryLock lock;
    if (const std::optional<QString> problem = lock.take(lockFile(), lockTimeoutMs)) {
        qCWarning(lcRegistry).noquote() << *problem;
        return hr::WriteRegistry;
    }
    RegistryContents contents;
    bool missing = false;
    if (const HResult status = load(&contents, &missing); failed(status))
        return status;
    const RegistryContents before = contents;
    if (!change(contents))
        return hr::Fail;
    if (contents == before)
        return hr::Ok;
    // A new registry is the user's alone, whatever the umask, so that it is read back; a
    // file replaced keeps its mode, which reading it found to be writable by no one else.
    const platform::GuardedReplace written
        = platform::replaceGuarded(m_file, QJsonDocument(toJson(contents)).toJson(QJsonDocument::Indented),
                                   missing ? platform::ReplaceAccess::OwnerOnly : platform::ReplaceAccess::KeepMode);
    // A refused link, or a file the rule leaves where it is (another user's, or one with a
    // second name, in a shared folder), is named with the reason.
    if (written.refusal)
        qCWarning(lcRegistry).noquote() << *written.refusal;
    else if (!written.written)
        qCWarning(lcRegistry).noquote() << QStringLiteral("The registry file %1 is not written: %2").arg(m_file, written.error);
    return written.written ? hr::Ok : hr::WriteRegistry;
}

}  // namespace lumaro::com
