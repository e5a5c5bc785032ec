// The type-library and registry readers of the COM stand-in on any document.

#include "fuzz/FuzzInput.h"
#include "platform/com/Registry.h"
#include "platform/com/TypeLibrary.h"

#include <QFile>
#include <QTemporaryDir>

using namespace lumaro;
using fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // The same input is read first as a type library and then as a registry file.
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QString error;
    const auto lib = com::TypeLibrary::parse(bytes, &error);
    // A parse must either give a library with no error text, or give no library and a reason.
    check(lib.has_value() == error.isEmpty(), "a type library both read and refused");

    // Static, so one temporary folder serves the whole run, and each input overwrites the same
    // file.
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("registry.json"));
    {
        QFile f(path);
        check(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size(), "cannot write the registry file");
    }
    com::RegistryContents contents;
    const com::HResult status = com::Registry(path).read(&contents);
    // A refused read must leave the contents at their default.
    if (com::failed(status))
        check(contents == com::RegistryContents{}, "a refused registry left contents");
    return 0;
}
