/*
 * Keeps the Qt event loop turning inside a test. waitUntil and spin run events in 5 ms slices,
 * with short sleeps between them. onNextModal starts a 10 ms timer that outlives the call and acts
 * on the next modal widget.
 */
#include "tests/support/EventLoop.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QDeadlineTimer>
#include <QThread>
#include <memory>

namespace lumaro::test {

bool waitUntil(const std::function<bool()> &condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        // Checks the condition once more at the deadline, so a state reached during the last slice
        // still counts.
        if (deadline.hasExpired())
            return condition();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(500);
    }
    return true;
}

void spin(int ms)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(500);
    }
}

void onNextModal(const std::function<void(QWidget *)> &act, int deadlineMs)
{
    auto *poll = new QTimer;
    auto deadline = std::make_shared<QDeadlineTimer>(deadlineMs);
    auto acted = std::make_shared<QPointer<QWidget>>();
    QObject::connect(poll, &QTimer::timeout, [poll, act, deadline, acted] {
        QWidget *modal = QApplication::activeModalWidget();
        // acted holds the one widget already handled, so act runs only once while that dialog
        // stays open.
        if (!*acted && modal && modal->isVisible()) {
            *acted = modal;
            act(modal);
        }
        const bool stillOpen = *acted && (*acted)->isVisible();
        // At the deadline a dialog that act left visible is rejected, which ends its exec(). The
        // timer deletes itself then, or earlier once the handled widget is hidden.
        if (deadline->hasExpired()) {
            if (stillOpen)
                if (auto *dialog = qobject_cast<QDialog *>(acted->data()))
                    dialog->reject();
            poll->deleteLater();
        } else if (*acted && !stillOpen) {
            poll->deleteLater();
        }
    });
    poll->start(10);
}

}  // namespace lumaro::test
