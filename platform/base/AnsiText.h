#pragma once

#include <QByteArray>
#include <QString>

namespace lumaro::platform {

// Text files of the system are in the ANSI code page of a Chinese Windows (GBK).
// Reading also accepts UTF-8: a file with a UTF-8 byte-order mark, or bytes that are
// valid UTF-8. Writing is always GBK.
QString decodeAnsi(const QByteArray &bytes);
QByteArray encodeAnsi(const QString &text);

// True when every character of the text has a GBK code.
bool fitsAnsi(const QString &text);

// The longest prefix of the text whose GBK form is at most maxBytes bytes long,
// never splitting a double-byte character.
QString truncateAnsi(const QString &text, int maxBytes);

}  // namespace lumaro::platform
