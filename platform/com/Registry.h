#pragma once

#include "platform/com/ComTypes.h"

#include <QMap>
#include <QString>
#include <QUuid>
#include <functional>
#include <optional>

namespace lumaro::com {

struct TypeLibrary;

// What the registry knows of one class: HKCR\CLSID\{clsid} with its InprocServer32,
// ProgID and TypeLib keys.
struct ClassEntry {
    QString name;
    QString progId;
    QString server;        // absolute path of the library file
    QUuid typeLib;
    QString version;
    bool control = false;

    bool operator==(const ClassEntry &) const = default;
};

struct TypeLibEntry {
    QString name;
    QString version;
    QString path;          // the library that carries the type library as its resource

    bool operator==(const TypeLibEntry &) const = default;
};

struct InterfaceEntry {
    QString name;
    QUuid typeLib;

    bool operator==(const InterfaceEntry &) const = default;
};

struct RegistryContents {
    QMap<QString, QUuid> progIds;          // program identifier as registered -> class
    QMap<QUuid, ClassEntry> classes;
    QMap<QUuid, TypeLibEntry> typeLibs;
    QMap<QUuid, InterfaceEntry> interfaces;

    // Program identifiers match without regard to letter case, as registry keys do.
    std::optional<QUuid> classOfProgId(QStringView progId) const;

    // The entries that registering the library at this path writes, and the removal
    // of the entries it wrote.
    void addLibrary(const TypeLibrary &lib, const QString &path);
    void removeLibrary(const TypeLibrary &lib);

    bool operator==(const RegistryContents &) const = default;
};

// The file-based class registry that stands in for HKEY_CLASSES_ROOT. One JSON file;
// every change takes a lock file beside it, reads, changes and replaces the file
// atomically, so neither a second writer nor a crash can leave a torn registry.
//
// The registry names the libraries a host loads and runs, so a file that someone else
// could have put there or changed is not read: it must be a plain file of the user's own
// or of root that neither group nor others may write, reached through no link planted
// by another user. The lock file and the replacement go through the same link rule.
class Registry {
public:
    // $LUMARO_COM_REGISTRY when set, else $XDG_DATA_HOME/lumaro/com-registry.json
    // (XDG_DATA_HOME defaulting to ~/.local/share).
    static QString defaultLocation();

    explicit Registry(QString file = defaultLocation());

    const QString &file() const { return m_file; }

    // The current contents; a missing file reads as an empty registry. A file that
    // cannot be read, is no registry or is refused (see refusal()) fails with
    // hr::ReadRegistry; a refusal is also logged with its reason.
    HResult read(RegistryContents *out) const;

    // Why the file is not read, or nothing when it may be (a missing file included).
    std::optional<QString> refusal() const;

    // The lock file beside the registry.
    QString lockFile() const;

    // Why a change could not take the lock now: the lock file is no plain file, is
    // refused, or another process holds it. Nothing when it could be taken, or when
    // there is no lock file yet.
    std::optional<QString> lockProblem() const;

    // Applies the change under the lock and replaces the file. A change that returns
    // false, a registry that cannot be read and a lock not had within the timeout leave
    // the file as it was.
    HResult update(const std::function<bool(RegistryContents &)> &change, int lockTimeoutMs = 10000);

private:
    HResult load(RegistryContents *out, bool *missing) const;

    QString m_file;
};

}  // namespace lumaro::com
