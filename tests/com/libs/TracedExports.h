#pragma once

#include "platform/com/ComServer.h"

#include <QFile>
#include <QFileInfo>
#include <dlfcn.h>

// The exports of a test library, with one addition: a registration appends the
// library's file name to the file that COM_TEST_TRACE names, so a test can see the
// order in which a tool registered libraries.
#define TRACED_COM_EXPORTS()                                                                      \
    LUMARO_COM_EXPORT ::lumaro::com::HResult DllRegisterServer()                                  \
    {                                                                                             \
        const ::lumaro::com::HResult status =                                                     \
            ::lumaro::com::server::registerServer(lumaroComServer, &lumaroComServer);             \
        const QString trace = qEnvironmentVariable("COM_TEST_TRACE");                             \
        Dl_info info{};                                                                           \
        if (!trace.isEmpty() && dladdr(&lumaroComServer, &info)) {                                \
            QFile file(trace);                                                                    \
            if (file.open(QIODevice::Append))                                                     \
                file.write(QFileInfo(QString::fromLocal8Bit(info.dli_fname)).fileName().toUtf8()  \
                           + '\n');                                                               \
        }                                                                                         \
        return status;                                                                            \
    }                                                                                             \
    LUMARO_COM_EXPORT ::lumaro::com::HResult DllUnregisterServer()                                \
    {                                                                                             \
        return ::lumaro::com::server::unregisterServer(lumaroComServer);                          \
    }                                                                                             \
    LUMARO_COM_CLASS_OBJECT_EXPORTS()
