#include "platform/com/Registry.h"

#include "platform/com/TypeLibrary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QSaveFile>

namespace lumaro::com {
namespace {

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
    *out = {};
    QFile f(m_file);
    if (!f.exists())
        return hr::Ok;
    if (!f.open(QIODevice::ReadOnly))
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
    if (!QDir().mkpath(info.absolutePath()))
        return hr::WriteRegistry;
    QLockFile lock(m_file + QStringLiteral(".lock"));
    if (!lock.tryLock(lockTimeoutMs))
        return hr::WriteRegistry;
    RegistryContents contents;
    if (const HResult status = read(&contents); failed(status))
        return status;
    const RegistryContents before = contents;
    if (!change(contents))
        return hr::Fail;
    if (contents == before)
        return hr::Ok;
    QSaveFile out(m_file);
    if (!out.open(QIODevice::WriteOnly))
        return hr::WriteRegistry;
    out.write(QJsonDocument(toJson(contents)).toJson(QJsonDocument::Indented));
    return out.commit() ? hr::Ok : hr::WriteRegistry;
}

}  // namespace lumaro::com
