// A host window on a real display for the focus and close tests: the Entrix "Number"
// (positive whole numbers, mask 0.00, a message box on a failed check), the Entrix "Next"
// behind it and the date Entrix "Day" with its calendar. Commands on standard input, one
// a line: "state" is answered with one JSON line (whether the window is shown and active,
// whether a modal box is up and active, the control whose box has the focus, the text
// shown and the Text of "Number", whether Day's calendar is shown, how many close requests
// of the window system reached the window); "open" gives Day the focus and opens its
// calendar; "close" closes the window by program.
#include "HostInput.h"

#include "platform/control/host/HostForm.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <cstdio>

using lumaro::control::HostForm;

namespace {

// Counts the window system's close requests (close button, Alt+F4: a spontaneous close
// event) as they reach the window, before the controls' application filters see them.
class CloseRequests : public QObject {
public:
    explicit CloseRequests(const QWidget *window) : m_window(window) { inFront(); }
    // The application's filter installed last sees an event first: called again after a
    // control has installed one of its own.
    void inFront() { qApp->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && event->type() == QEvent::Close && event->spontaneous())
            ++count;
        return false;
    }

private:
    const QWidget *m_window;
};

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // The window closed, the host still answers.
    QApplication::setQuitOnLastWindowClosed(false);
    HostForm form;
    form.setWindowTitle(QStringLiteral("Entrix focus"));
    form.resize(480, 240);
    QString error;
    auto *number = form.addControl(QStringLiteral("Entrix.Entrix"), QStringLiteral("Number"), QRect(240, 240, 2400, 285), &error);
    auto *next = form.addControl(QStringLiteral("Entrix.Entrix"), QStringLiteral("Next"), QRect(240, 900, 2400, 285), &error);
    auto *day = form.addControl(QStringLiteral("Entrix.Entrix"), QStringLiteral("Day"), QRect(240, 1560, 2400, 285), &error);
    if (!number || !next || !day) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 2;
    }
    number->dispatch->put(u"AllowedKey", 4);
    number->dispatch->put(u"FromatText", QStringLiteral("0.00"));
    number->dispatch->put(u"OnError", 1);
    auto *box = number->widget->findChild<QLineEdit *>(QStringLiteral("TextBox"));
    auto *nextBox = next->widget->findChild<QLineEdit *>(QStringLiteral("TextBox"));
    day->dispatch->put(u"AllowedKey", 9);
    form.show();
    CloseRequests closeRequests(&form);

    lumaro::test::onInputLines(&app, [&](const QByteArray &line) {
        if (line == "open") {
            day->widget->findChild<QLineEdit *>(QStringLiteral("TextBox"))->setFocus(Qt::TabFocusReason);
            day->dispatch->call(u"Expanded");
            closeRequests.inFront();
            return;
        }
        if (line == "close") {
            form.close();
            return;
        }
        if (line != "state")
            return;
        auto *calendar = day->widget->findChild<QCalendarWidget *>(QStringLiteral("MonthView1"));
        QWidget *modal = QApplication::activeModalWidget();
        QWidget *focus = QApplication::focusWidget();
        const QJsonObject state{
            {QStringLiteral("shown"), form.isVisible()},
            {QStringLiteral("active"), form.isActiveWindow()},
            {QStringLiteral("calendar"), calendar != nullptr && calendar->isVisible()},
            {QStringLiteral("close requests"), closeRequests.count},
            {QStringLiteral("modal"), modal != nullptr && modal->isActiveWindow()},
            {QStringLiteral("focus"), focus == box ? QStringLiteral("Number")
                                      : focus == nextBox ? QStringLiteral("Next") : QString()},
            {QStringLiteral("text shown"), box->text()},
            {QStringLiteral("text"), number->dispatch->get(u"Text").value.toString()}};
        std::printf("%s\n", QJsonDocument(state).toJson(QJsonDocument::Compact).constData());
        std::fflush(stdout);
    });
    return app.exec();
}
