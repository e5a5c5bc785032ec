#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace lumaro::platform {

// Text files of the system are in the ANSI code page of a Chinese Windows (GBK).
// Reading also accepts UTF-8: a file with a UTF-8 byte-order mark, or bytes that are
// valid UTF-8. Writing is always GBK.
QString decodeAnsi(const QByteArray &bytes);
QByteArray encodeAnsi(const QString &text);

// The two encodings a text file of the system may be in. A file without a UTF-8
// byte-order mark and without any byte above 127 counts as GBK, the encoding new text
// is written in.
enum class TextEncoding { Gbk, Utf8 };
TextEncoding guessEncoding(const QByteArray &bytes);
QString decodeAs(const QByteArray &bytes, TextEncoding encoding);
// The text's bytes in the encoding; nothing when a character has no code there.
std::optional<QByteArray> encodeExactly(const QString &text, TextEncoding encoding);

// True when every character of the text has a GBK code.
bool fitsAnsi(const QString &text);

// The longest prefix of the text whose GBK form is at most maxBytes bytes long,
// never splitting a double-byte character.
QString truncateAnsi(const QString &text, int maxBytes);

}  // namespace lumaro::platform
