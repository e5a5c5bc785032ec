#pragma once

#include <QByteArray>
#include <QString>

namespace lumaro::test {

// The whole content of a file, or empty when it cannot be read.
QByteArray contentOf(const QString &path);

// Writes the bytes as the file's whole content; false when any of them did not land.
bool writeFile(const QString &path, const QByteArray &bytes);

}  // namespace lumaro::test
