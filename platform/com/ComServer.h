#pragma once

#include "platform/com/ComTypes.h"

#include <QMetaObject>
#include <QObject>
#include <cstddef>
#include <iterator>

// The in-process server side of the COM stand-in: what a control or class library
// links to become self-registering and creatable by its hosts.
//
// A library names its classes once, in its main source file:
//
//     LUMARO_COM_SERVER("WyrEncrypt", lumaro::com::bindClass<clsEncrypt>("clsEncrypt"))
//
// which binds every class of the type library resource of "WyrEncrypt" to the QObject
// class that implements it and defines the four exports. The CMake function
// lumaro_add_com_library() builds the library file with that resource.

#define LUMARO_COM_EXPORT extern "C" __attribute__((visibility("default")))

namespace lumaro::com {

// The class object of one class (IClassFactory). The pointer crosses library borders,
// so it is used only through its virtual functions.
class ClassFactory {
public:
    // A new object of the class for one of IID_IUnknown, IID_IDispatch or the class's
    // default interface; the meta-object of the object is that interface. The caller
    // owns the object (as parent or by deleting it).
    virtual HResult createInstance(const QUuid &iid, QObject **object) = 0;
    // Keeps the library from being unloaded while the host holds a lock.
    virtual HResult lockServer(bool lock) = 0;
    // Gives back the reference that DllGetClassObject handed out.
    virtual void release() = 0;

protected:
    ~ClassFactory() = default;
};

// One class of the library: its name in the type library and the QObject class that
// implements it. Properties are Q_PROPERTYs, methods Q_INVOKABLEs (or slots), events
// signals, each named as the type library names the member.
struct ClassBinding {
    const char *name;
    const QMetaObject *metaObject;
    QObject *(*create)();
};

template <typename T>
constexpr ClassBinding bindClass(const char *name)
{
    return {name, &T::staticMetaObject, []() -> QObject * { return new T; }};
}

struct ServerDefinition {
    const char *library;   // the type library's name, which also names its resource
    const ClassBinding *classes;
    std::size_t classCount;
};

// The generic implementations of the four exports; anchor is any address inside the
// library, by which the library finds its own file.
namespace server {
HResult registerServer(const ServerDefinition &def, const void *anchor);
HResult unregisterServer(const ServerDefinition &def);
HResult getClassObject(const ServerDefinition &def, const QUuid *clsid, const QUuid *iid, void **out);
HResult canUnloadNow();
// Objects alive plus factory references and server locks.
int liveCount();
}  // namespace server

// The exports as hosts and regsvr32 look them up.
using DllRegisterServerFunction = HResult (*)();
using DllUnregisterServerFunction = HResult (*)();
using DllGetClassObjectFunction = HResult (*)(const QUuid *clsid, const QUuid *iid, void **out);
using DllCanUnloadNowFunction = HResult (*)();

}  // namespace lumaro::com

// The classes of the library (LUMARO_COM_CLASSES) and the four exports over them
// (LUMARO_COM_EXPORTS, itself the registration pair and the class-object pair), or
// both at once (LUMARO_COM_SERVER). A library that must do more in an export writes
// that pair by hand over lumaroComServer and server::.
#define LUMARO_COM_CLASSES(LIBRARY, ...)                                                          \
    namespace {                                                                                   \
    const ::lumaro::com::ClassBinding lumaroComClasses[] = {__VA_ARGS__};                         \
    const ::lumaro::com::ServerDefinition lumaroComServer{LIBRARY, lumaroComClasses,              \
                                                          std::size(lumaroComClasses)};           \
    }

#define LUMARO_COM_REGISTRATION_EXPORTS()                                                         \
    LUMARO_COM_EXPORT ::lumaro::com::HResult DllRegisterServer()                                  \
    {                                                                                             \
        return ::lumaro::com::server::registerServer(lumaroComServer, &lumaroComServer);          \
    }                                                                                             \
    LUMARO_COM_EXPORT ::lumaro::com::HResult DllUnregisterServer()                                \
    {                                                                                             \
        return ::lumaro::com::server::unregisterServer(lumaroComServer);                          \
    }

#define LUMARO_COM_CLASS_OBJECT_EXPORTS()                                                         \
    LUMARO_COM_EXPORT ::lumaro::com::HResult DllGetClassObject(const QUuid *clsid,                \
                                                               const QUuid *iid, void **out)      \
    {                                                                                             \
        return ::lumaro::com::server::getClassObject(lumaroComServer, clsid, iid, out);           \
    }                                                                                             \
    LUMARO_COM_EXPORT ::lumaro::com::HResult DllCanUnloadNow()                                    \
    {                                                                                             \
        return ::lumaro::com::server::canUnloadNow();                                             \
    }

#define LUMARO_COM_EXPORTS()                                                                      \
    LUMARO_COM_REGISTRATION_EXPORTS()                                                             \
    LUMARO_COM_CLASS_OBJECT_EXPORTS()

#define LUMARO_COM_SERVER(LIBRARY, ...)                                                           \
    LUMARO_COM_CLASSES(LIBRARY, __VA_ARGS__)                                                      \
    LUMARO_COM_EXPORTS()
