/*
 * Starts a Qt application that shows a host window, opens the saved form if one is given, then
 * places the controls from each --add option in command-line order. A control given no position is
 * stacked below the one before it. With --screenshot, the shown window is grabbed, saved, and the
 * program exits with 0 on success or 3 on failure. Failing to open the form or to add a control
 * ends the program with 2 before the window is shown.
 */
#include "platform/control/host/HostForm.h"
#include "platform/control/host/HostWindow.h"
#include "platform/base/LinkGuard.h"

#include <QApplication>
#include <QBuffer>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QTextStream>
#include <QTimer>

// controlhost [--add ProgId[=Name[@left,top,width,height]]]... [--screenshot file.png] [form.json]
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("controlhost"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Sites controls of registered libraries on a form."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("add"),
                      QStringLiteral("Places a control: ProgId[=Name[@left,top,width,height]] (twips)."),
                      QStringLiteral("control")});
    parser.addOption({QStringLiteral("screenshot"), QStringLiteral("Saves a picture of the window and ends."),
                      QStringLiteral("file")});
    parser.addPositionalArgument(QStringLiteral("form"), QStringLiteral("A saved form to open."));
    parser.process(app);

    lumaro::control::HostWindow window;
    QTextStream err(stderr);
    const QStringList positional = parser.positionalArguments();
    if (!positional.isEmpty() && !window.openForm(positional.first()))
        return 2;
    // Top edge in twips for the next control that has no explicit rectangle. It is moved down
    // after each control.
    int top = 240;
    for (const QString &spec : parser.values(QStringLiteral("add"))) {
        // For example, "Lib.Button=Ok@100,200,300,400" gives progId "Lib.Button", rest
        // "Ok@100,200,300,400", name "Ok" and four numbers. Without '=', rest and name are empty.
        const QString progId = spec.section(QLatin1Char('='), 0, 0);
        QString rest = spec.section(QLatin1Char('='), 1);
        QString name = rest.section(QLatin1Char('@'), 0, 0);
        // The default name is the last dotted part of the ProgId plus the control count plus one.
        // That count includes controls from an opened form, so "Lib.Button" on a form holding two
        // controls becomes "Button3".
        if (name.isEmpty())
            name = progId.section(QLatin1Char('.'), -1) + QString::number(window.form()->controls().size() + 1);
        QRect twips(240, top, 1800, 285);
        const QStringList numbers = rest.section(QLatin1Char('@'), 1).split(QLatin1Char(','), Qt::SkipEmptyParts);
        // Any count other than exactly four keeps the default rectangle. A non-numeric entry
        // becomes 0 through toInt.
        if (numbers.size() == 4)
            twips = QRect(numbers[0].toInt(), numbers[1].toInt(), numbers[2].toInt(), numbers[3].toInt());
        // QRect::bottom() is top + height - 1, so the default 240/285 rectangle gives bottom 524
        // and the next top 764. An explicit rectangle also moves the stacking.
        top = twips.bottom() + 240;
        QString error;
        if (!window.form()->addControl(progId, name, twips, &error)) {
            err << error << Qt::endl;
            return 2;
        }
    }
    window.show();
    const QString shot = parser.value(QStringLiteral("screenshot"));
    if (!shot.isEmpty()) {
        // The 200 ms delay gives the shown window time to paint before it is grabbed. Capturing by
        // reference holds because main's locals outlive app.exec().
        QTimer::singleShot(200, &window, [&] {
            // Written whole or not at all, under the rule for files in shared folders.
            const QString suffix = QFileInfo(shot).suffix();
            // The image is encoded into memory first, so replaceGuarded receives the finished
            // picture in a single call.
            QBuffer picture;
            const bool saved = picture.open(QIODevice::WriteOnly)
                && window.grab().save(&picture, suffix.isEmpty() ? "PNG" : qPrintable(suffix))
                && lumaro::platform::replaceGuarded(shot, picture.data()).written;
            QApplication::exit(saved ? 0 : 3);
        });
    }
    return app.exec();
}
