// Enlister: registers the control and class libraries lying beside it. It reads no
// arguments and shows nothing unless it must refuse: then it says why on standard
// error and, when a display is there, in a message box.

#include "enlister/Enlister.h"
#include "platform/base/MessageBox.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <memory>

namespace {

bool hasDisplay()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// The folder of the Enlister program file itself, not of a link to it or of the
// current directory.
QString ownFolder()
{
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).absolutePath();
}

int refuse(const QString &text)
{
    std::fprintf(stderr, "Enlister: %s\n", text.toLocal8Bit().constData());
    if (hasDisplay()) {
        lumaro::platform::showMessage(text, lumaro::platform::MessageButtons::Ok,
                                      lumaro::platform::MessageIcon::Critical, nullptr,
                                      QStringLiteral("Enlister"));
    }
    return 1;
}

}  // namespace

int main(int argc, char **argv)
{
    // A message box needs the widget application; without a display a console one does.
    const std::unique_ptr<QCoreApplication> app =
        hasDisplay() ? std::make_unique<QApplication>(argc, argv) : std::make_unique<QCoreApplication>(argc, argv);

    const QString folder = ownFolder();
    if (const QString reason = lumaro::enlister::unsafeFolderReason(folder); !reason.isEmpty()) {
        return refuse(QStringLiteral("Enlister does not register the libraries of %1: %2, so someone "
                                     "else could put a library there for it to load. Make the folder "
                                     "writable only by its owner (chmod go-w) and run Enlister again.")
                          .arg(folder, reason));
    }
    const QString regsvr32 = QDir(folder).filePath(QStringLiteral("regsvr32"));
    if (!QFileInfo(regsvr32).isExecutable())
        return refuse(QStringLiteral("regsvr32 is missing beside Enlister in %1.").arg(folder));
    QString error;
    if (!lumaro::enlister::registerAll(lumaro::enlister::librariesToRegister(folder), regsvr32, &error))
        return refuse(error);
    return 0;
}
