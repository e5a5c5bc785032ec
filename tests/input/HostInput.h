#pragma once

#include <QByteArray>
#include <functional>

class QObject;

namespace lumaro::test {

// For a test's host program: calls the handler with each line that arrives on standard
// input (trimmed, without its line break), for as long as the context lives; the
// application quits when the input ends.
void onInputLines(QObject *context, std::function<void(const QByteArray &line)> handler);

}  // namespace lumaro::test
