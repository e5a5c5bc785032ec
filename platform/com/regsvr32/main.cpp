// regsvr32: registers and unregisters the control and class libraries of the COM
// stand-in, in the manner of the Windows tool. A console program: its messages go to
// standard output (success) and standard error (failure) instead of message boxes, and
// /s silences both. The exit status is the Windows tool's: 0 success, 1 bad arguments,
// 3 library not loaded, 4 entry point missing, 5 the entry point failed.

#include "platform/base/ObeyedFile.h"
#include "platform/com/ComServer.h"
#include "platform/com/Registry.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <cstdio>
#include <dlfcn.h>

namespace {

enum ExitStatus { Success = 0, FailArgs = 1, FailLoad = 3, FailEntry = 4, FailRegister = 5 };

struct Options {
    bool silent = false;
    bool unregister = false;
    QStringList files;
};

const char usage[] =
    "Usage: regsvr32 [/u] [/s] dllname ...\n"
    "/u - Unregister server\n"
    "/s - Silent; display no messages\n";

void say(const Options &options, FILE *stream, const QString &text)
{
    if (options.silent)
        return;
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

// Switches are "/x" or "-x", in either letter case. On Linux a file path begins with
// "/" too, so only two-character arguments are switches; "--" ends the switches.
bool parse(const QStringList &args, Options *options, QString *badFlag)
{
    bool switchesDone = false;
    for (const QString &arg : args) {
        if (!switchesDone && arg == QLatin1String("--")) {
            switchesDone = true;
            continue;
        }
        const bool isSwitch = !switchesDone && arg.size() == 2 && (arg[0] == u'/' || arg[0] == u'-');
        if (!isSwitch) {
            options->files << arg;
            continue;
        }
        switch (arg[1].toLower().unicode()) {
        case u's': options->silent = true; break;
        case u'u': options->unregister = true; break;
        default: *badFlag = arg; return false;
        }
    }
    return true;
}

int registerOne(const Options &options, const QString &file)
{
    const char *entry = options.unregister ? "DllUnregisterServer" : "DllRegisterServer";
    const QString path = QFileInfo(file).absoluteFilePath();
    if (!QFileInfo(path).isFile()) {
        say(options, stderr,
            QStringLiteral("The module \"%1\" failed to load.\n\n"
                           "Make sure the binary is stored at the specified path or debug it to check "
                           "for problems with the binary or dependent .DLL files.\n\n"
                           "The specified module could not be found.").arg(file));
        return FailLoad;
    }
    // Its code runs as the user, and hosts load it again from this path: only from where
    // no other user can swap it or a folder on its way.
    if (const std::optional<QString> refusal = lumaro::platform::codeLoadRefusal(path)) {
        say(options, stderr,
            QStringLiteral("The module \"%1\" failed to load.\n\n%2").arg(file, *refusal));
        return FailLoad;
    }
    // RTLD_LOCAL keeps the library's symbols to itself; RTLD_NOW refuses a library
    // whose dependencies do not all resolve, before any of its code is called.
    // outside the guarded layer (code-load): the file and every folder on its way were judged just above
    void *handle = dlopen(QFile::encodeName(path).constData(), RTLD_LOCAL | RTLD_NOW);
    if (!handle) {
        say(options, stderr,
            QStringLiteral("The module \"%1\" failed to load.\n\n"
                           "Make sure the binary is stored at the specified path or debug it to check "
                           "for problems with the binary or dependent .DLL files.\n\n%2")
                .arg(file, QString::fromLocal8Bit(dlerror())));
        return FailLoad;
    }
    const auto function = reinterpret_cast<lumaro::com::DllRegisterServerFunction>(dlsym(handle, entry));
    if (!function) {
        say(options, stderr,
            QStringLiteral("The module \"%1\" was loaded but the entry-point %2 was not found.\n\n"
                           "Make sure that \"%1\" is a valid DLL or OCX file and then try again.")
                .arg(file, QLatin1String(entry)));
        return FailEntry;
    }
    const lumaro::com::HResult status = function();
    if (lumaro::com::failed(status)) {
        QString text = QStringLiteral("The module \"%1\" was loaded but the call to %2 failed with error code %3.\n\n"
                                      "For more information about this problem, search online using the error "
                                      "code as a search term.")
                           .arg(file, QLatin1String(entry), lumaro::com::hresultText(status));
        // A registry file that is not ours to trust is named with the reason, and so is
        // a lock that could not be had.
        std::optional<QString> cause;
        if (status == lumaro::com::hr::ReadRegistry)
            cause = lumaro::com::Registry().refusal();
        else if (status == lumaro::com::hr::WriteRegistry)
            cause = lumaro::com::Registry().lockProblem();
        if (cause)
            text += QStringLiteral("\n\n") + *cause;
        say(options, stderr, text);
        return FailRegister;
    }
    say(options, stdout, QStringLiteral("%1 in %2 succeeded.").arg(QLatin1String(entry), file));
    // The library stays loaded until the process ends: Qt may still hold pointers into it.
    return Success;
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Options options;
    QString badFlag;
    if (!parse(app.arguments().mid(1), &options, &badFlag)) {
        say(options, stderr, QStringLiteral("Unrecognized flag: %1\n\n%2").arg(badFlag, QLatin1String(usage)));
        return FailArgs;
    }
    if (options.files.isEmpty()) {
        say(options, stderr, QStringLiteral("To register a module, you must provide a binary name.\n\n%1")
                                 .arg(QLatin1String(usage)));
        return FailArgs;
    }
    for (const QString &file : options.files) {
        if (const int status = registerOne(options, file); status != Success)
            return status;
    }
    return Success;
}
