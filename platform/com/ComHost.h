#pragma once

#include "platform/com/ComTypes.h"
#include "platform/com/Dispatch.h"
#include "platform/com/Registry.h"

#include <memory>

// The host side of the COM stand-in: creating objects of registered classes, as
// CreateObject and CoCreateInstance do, through the file-based registry.
namespace lumaro::com {

// CLSIDFromProgID.
HResult classOfProgId(QStringView progId, QUuid *clsid, const Registry &registry = Registry());

// CoCreateInstance for the class's dispatch interface: looks the class up in the
// registry, loads its library (dlopen, RTLD_LOCAL | RTLD_NOW), asks its class object for
// a new object and its type library resource for the interfaces. On failure *object is
// empty and the status tells why (class not registered, library missing, no exports...).
HResult createInstance(const QUuid &clsid, std::unique_ptr<Dispatch> *object,
                       const Registry &registry = Registry());

// CreateObject by program identifier.
HResult createObject(QStringView progId, std::unique_ptr<Dispatch> *object,
                     const Registry &registry = Registry());

// DllCanUnloadNow of a library this process loaded: hr::Ok when it holds no object and
// no lock, hr::False otherwise, hr::DllNotFound when it is not loaded. Libraries stay
// loaded for the life of the process: Qt keeps pointers into a library's meta-objects
// and resources that unloading would leave dangling.
HResult canUnloadLibrary(const QString &path);

}  // namespace lumaro::com
