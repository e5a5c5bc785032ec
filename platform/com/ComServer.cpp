/*
 * The server side of each class library. registerServer and unregisterServer check the library's
 * type library resource against its class bindings, then rewrite its registry entries.
 * getClassObject hands out a Factory for a creatable class. The two atomic counters behind
 * liveCount() tell canUnloadNow whether any object, factory or lock is still alive. Every exported
 * entry turns exceptions into status codes, so none escapes to the host.
 */
#include "platform/com/ComServer.h"

#include "platform/com/Registry.h"
#include "platform/com/TypeLibrary.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <atomic>
#include <dlfcn.h>
#include <exception>
#include <new>

Q_LOGGING_CATEGORY(lcComServer, "lumaro.com.server")

namespace lumaro::com::server {
namespace {

// Per library: each library links its own copy of this file (its symbols are hidden).
std::atomic<int> liveObjects{0};
// Each live factory also adds one here, from its constructor until release().
std::atomic<int> serverLocks{0};

const ClassBinding *findBinding(const ServerDefinition &def, QStringView name)
{
    for (std::size_t i = 0; i < def.classCount; ++i) {
        // Names match without regard to case; the first matching binding wins.
        if (name.compare(QLatin1String(def.classes[i].name), Qt::CaseInsensitive) == 0)
            return &def.classes[i];
    }
    return nullptr;
}

class Factory final : public ClassFactory {
public:
    Factory(const ClassBinding &binding, QUuid defaultIid) : m_binding(binding), m_defaultIid(defaultIid)
    {
        ++serverLocks;
    }

    HResult createInstance(const QUuid &iid, QObject **object) override
    {
        if (!object)
            return hr::Pointer;
        *object = nullptr;
        // Only IUnknown, IDispatch and the class's default interface are served.
        if (iid != IID_IUnknown && iid != IID_IDispatch && iid != m_defaultIid)
            return hr::NoInterface;
        try {
            QObject *created = m_binding.create();
            ++liveObjects;
            // The count drops when the object is destroyed, whoever deletes it.
            QObject::connect(created, &QObject::destroyed, [] { --liveObjects; });
            *object = created;
            return hr::Ok;
        } catch (const std::bad_alloc &) {
            return hr::OutOfMemory;
        } catch (...) {
            return hr::Fail;
        }
    }

    HResult lockServer(bool lock) override
    {
        lock ? ++serverLocks : --serverLocks;
        return hr::Ok;
    }

    void release() override
    {
        --serverLocks;
        delete this;
    }

private:
    // Refers into the definition's class array, so the definition must outlive every factory.
    const ClassBinding &m_binding;
    QUuid m_defaultIid;
};

QString libraryFile(const void *anchor)
{
    Dl_info info{};
    // anchor must lie inside this library's own code, so that dladdr names the library's file; a
    // failed lookup gives an empty path.
    if (!dladdr(anchor, &info) || !info.dli_fname)
        return {};
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absoluteFilePath();
}

// The library's type library, checked against the classes the library binds: a
// library whose type library and code disagree registers nothing.
HResult checkedTypeLibrary(const ServerDefinition &def, TypeLibrary *out)
{
    QString error;
    std::optional<TypeLibrary> lib = TypeLibrary::loadResource(QString::fromUtf8(def.library), &error);
    if (!lib) {
        qCWarning(lcComServer).noquote() << def.library << error;
        return hr::SelfRegTypeLib;
    }
    // Every problem is logged before the verdict, not only the first.
    bool consistent = true;
    for (const ClassInfo &info : lib->classes) {
        const ClassBinding *binding = findBinding(def, info.name);
        if (!binding) {
            qCWarning(lcComServer).noquote() << def.library << "binds no code to the class" << info.name;
            consistent = false;
            continue;
        }
        for (const QString &problem : verifyBinding(info, *binding->metaObject)) {
            qCWarning(lcComServer).noquote() << def.library << problem;
            consistent = false;
        }
    }
    // The check also runs the other way: a binding whose class the type library lacks fails it
    // too.
    for (std::size_t i = 0; i < def.classCount; ++i) {
        if (!lib->findClass(QString::fromUtf8(def.classes[i].name))) {
            qCWarning(lcComServer).noquote() << def.library << "binds" << def.classes[i].name
                                             << "which its type library does not declare";
            consistent = false;
        }
    }
    if (!consistent)
        return hr::SelfRegClass;
    *out = std::move(*lib);
    return hr::Ok;
}

}  // namespace

HResult registerServer(const ServerDefinition &def, const void *anchor)
{
    try {
        TypeLibrary lib;
        if (const HResult status = checkedTypeLibrary(def, &lib); failed(status))
            return status;
        const QString path = libraryFile(anchor);
        if (path.isEmpty())
            return hr::SelfRegClass;
        return Registry().update([&](RegistryContents &contents) {
            // Removes this type library's entries before adding them again with the file's current
            // path.
            contents.removeLibrary(lib);
            contents.addLibrary(lib, path);
            return true;
        });
    } catch (const std::bad_alloc &) {
        return hr::OutOfMemory;
    } catch (...) {
        return hr::Fail;
    }
}

HResult unregisterServer(const ServerDefinition &def)
{
    try {
        TypeLibrary lib;
        if (const HResult status = checkedTypeLibrary(def, &lib); failed(status))
            return status;
        // Unregistering needs the same consistent type library, since that library names the
        // entries to remove.
        return Registry().update([&](RegistryContents &contents) {
            contents.removeLibrary(lib);
            return true;
        });
    } catch (const std::bad_alloc &) {
        return hr::OutOfMemory;
    } catch (...) {
        return hr::Fail;
    }
}

HResult getClassObject(const ServerDefinition &def, const QUuid *clsid, const QUuid *iid, void **out)
{
    if (!out || !clsid || !iid)
        return hr::Pointer;
    *out = nullptr;
    try {
        // A class object is offered only as IClassFactory or IUnknown; *out, already null, stays
        // null on every failure below.
        if (*iid != IID_IClassFactory && *iid != IID_IUnknown)
            return hr::NoInterface;
        const std::optional<TypeLibrary> lib = TypeLibrary::loadResource(QString::fromUtf8(def.library));
        const ClassInfo *info = lib ? lib->findClass(*clsid) : nullptr;
        const ClassBinding *binding = info ? findBinding(def, info->name) : nullptr;
        // An unknown CLSID, a class without a binding and a class marked not creatable all give
        // hr::ClassNotAvailable.
        if (!binding || !info->creatable)
            return hr::ClassNotAvailable;
        *out = static_cast<ClassFactory *>(new Factory(*binding, info->interface.iid));
        return hr::Ok;
    } catch (const std::bad_alloc &) {
        return hr::OutOfMemory;
    } catch (...) {
        return hr::Fail;
    }
}

HResult canUnloadNow()
{
    // Example: two live objects and one unreleased factory give 3, so the library answers
    // hr::False.
    return liveCount() == 0 ? hr::Ok : hr::False;
}

int liveCount()
{
    return liveObjects + serverLocks;
}

}  // namespace lumaro::com::server
