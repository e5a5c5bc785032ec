/*
 * Creates objects of registered classes. A ProgID resolves to a CLSID through the registry file,
 * and the class entry names a library that loadLibrary opens and caches by path. The library's
 * DllGetClassObject yields a ClassFactory, and the new QObject it makes is wrapped in a Dispatch
 * together with the class's type library entry. Libraries are never closed; all threads share the
 * cache under libraryMutex.
 */
#include "platform/com/ComHost.h"

#include "platform/base/ObeyedFile.h"
#include "platform/com/ComServer.h"
#include "platform/com/TypeLibrary.h"

#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QDebug>
#include <dlfcn.h>

namespace lumaro::com {
namespace {

QMutex libraryMutex;
QHash<QString, void *> loadedLibraries;

HResult loadLibrary(const QString &path, void **handle)
{
    QMutexLocker lock(&libraryMutex);
    // A path already loaded returns its cached handle without the file checks below. The mutex
    // stays held through dlopen, so two threads never load the same path twice.
    if (void *known = loadedLibraries.value(path)) {
        *handle = known;
        return hr::Ok;
    }
    if (!QFileInfo(path).isFile())
        return hr::DllNotFound;
    // The library's code runs as the user: it is loaded only from where no other user
    // can swap it or a folder on its way, at every load as at registration.
    if (const std::optional<QString> refusal = platform::codeLoadRefusal(path)) {
        qWarning().noquote() << *refusal;
        return hr::AccessDenied;
    }
    // outside the guarded layer (code-load): the file and every folder on its way were judged just above
    void *loaded = dlopen(QFile::encodeName(path).constData(), RTLD_LOCAL | RTLD_NOW);
    if (!loaded)
        return hr::ErrorInDll;
    loadedLibraries.insert(path, loaded);
    *handle = loaded;
    return hr::Ok;
}

template <typename Function>
Function exportOf(void *handle, const char *name)
{
    return reinterpret_cast<Function>(dlsym(handle, name));
}

}  // namespace

HResult classOfProgId(QStringView progId, QUuid *clsid, const Registry &registry)
{
    RegistryContents contents;
    // The registry is read anew at every call.
    if (const HResult status = registry.read(&contents); failed(status))
        return status;
    const std::optional<QUuid> found = contents.classOfProgId(progId);
    if (!found)
        return hr::InvalidProgId;
    *clsid = *found;
    return hr::Ok;
}

HResult createInstance(const QUuid &clsid, std::unique_ptr<Dispatch> *object, const Registry &registry)
{
    // Emptied first, so every failing return leaves the pointer empty.
    object->reset();
    RegistryContents contents;
    if (const HResult status = registry.read(&contents); failed(status))
        return status;
    const auto entry = contents.classes.constFind(clsid);
    if (entry == contents.classes.cend())
        return hr::ClassNotRegistered;
    void *handle = nullptr;
    if (const HResult status = loadLibrary(entry->server, &handle); failed(status))
        return status;
    const auto getClassObject = exportOf<DllGetClassObjectFunction>(handle, "DllGetClassObject");
    if (!getClassObject)
        return hr::ErrorInDll;

    const TypeLibEntry typeLib = contents.typeLibs.value(entry->typeLib);
    const std::optional<TypeLibrary> lib = TypeLibrary::loadResource(typeLib.name);
    const ClassInfo *info = lib ? lib->findClass(clsid) : nullptr;
    // The type information is checked before the class object is asked, so a class without it
    // creates no object.
    if (!info)
        return hr::CantLoadTypeLib;

    void *factoryPointer = nullptr;
    if (const HResult status = getClassObject(&clsid, &IID_IClassFactory, &factoryPointer); failed(status))
        return status;
    // The server stores its Factory as a ClassFactory pointer, so this cast from void* gives back
    // that same pointer.
    auto *factory = static_cast<ClassFactory *>(factoryPointer);
    QObject *created = nullptr;
    const HResult status = factory->createInstance(IID_IDispatch, &created);
    // Released whether or not the creation worked.
    factory->release();
    if (failed(status))
        return status;
    *object = std::make_unique<Dispatch>(created, *info);
    return hr::Ok;
}

HResult createObject(QStringView progId, std::unique_ptr<Dispatch> *object, const Registry &registry)
{
    object->reset();
    QUuid clsid;
    if (const HResult status = classOfProgId(progId, &clsid, registry); failed(status))
        return status;
    return createInstance(clsid, object, registry);
}

HResult canUnloadLibrary(const QString &path)
{
    void *handle = nullptr;
    {
        QMutexLocker lock(&libraryMutex);
        // Looked up by absolute file path; a library this process has not loaded gives
        // hr::DllNotFound.
        handle = loadedLibraries.value(QFileInfo(path).absoluteFilePath());
    }
    if (!handle)
        return hr::DllNotFound;
    const auto canUnloadNow = exportOf<DllCanUnloadNowFunction>(handle, "DllCanUnloadNow");
    // A library without the export answers hr::ErrorInDll.
    return canUnloadNow ? canUnloadNow() : hr::ErrorInDll;
}

}  // namespace lumaro::com
