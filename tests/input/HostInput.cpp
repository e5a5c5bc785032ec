/*
 * Feeds standard input line by line to a handler: the notifier's lambda keeps an unfinished line
 * in its own buffer between reads, and end of input or a read error quits the application.
 */
#include "HostInput.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <unistd.h>

namespace lumaro::test {

void onInputLines(QObject *context, std::function<void(const QByteArray &line)> handler)
{
    auto *input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, context);
    QObject::connect(input, &QSocketNotifier::activated, context, [handler = std::move(handler), pending = QByteArray()]() mutable {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            QCoreApplication::quit();
            return;
        }
        pending.append(buffer, n);
        // One read may hold several lines: "state\nop" handles state and keeps "op" until its line
        // break comes.
        while (pending.contains('\n')) {
            const QByteArray line = pending.left(pending.indexOf('\n')).trimmed();
            pending.remove(0, pending.indexOf('\n') + 1);
            handler(line);
        }
    });
}

}  // namespace lumaro::test
