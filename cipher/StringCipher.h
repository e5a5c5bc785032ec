#pragma once

#include <QString>
#include <functional>
#include <optional>

// The string cipher of WyrEncrypt. It hides a text from a casual reader and nothing
// more: the key travels inside the cipher text, so anyone with this code (or a little
// patience) reads the text back. It is an obfuscation, not encryption.
//
// Enciphering frames the text with a marker, writes every character's code-page code
// in hexadecimal, shifts each hex character by a key digit and weaves the key digits
// in; deciphering takes them out again and accepts the text only when the marker
// frames it.
namespace lumaro::cipher {

// Three printable single-byte characters at both ends of the clear text.
inline constexpr char16_t frameMarker[] = u"~W~";

// Supplies the given number of key digits ('0'..'9'), or nothing when it cannot.
using KeySource = std::function<std::optional<QString>(int count)>;

// Uniform digits from the system's random source (getrandom), never from a generator
// seeded by the clock.
std::optional<QString> systemKeyDigits(int count);

// The code of a character in the system's code page (GBK) as a signed 16-bit number:
// the byte of a single-byte character, lead byte and trail byte of a double-byte one.
// A character the code page lacks has the code of "?", as Windows converts it.
qint16 ansiCode(QChar c);
// The character with that code; nothing for a code that names no character.
std::optional<QChar> charOfAnsiCode(int code);

// Every character's code in upper-case hex without leading zeros, each followed by a
// blank (a negative code as its 16-bit two's complement): "abc" -> "61 62 63 ".
QString toHexText(const QString &text);
// The inverse: every blank-ended part is one code; what follows the last blank is
// ignored. An empty part or one that is not hexadecimal is a failure.
std::optional<QString> fromHexText(const QString &hex);

// Shifts the hex text by the first rLen digits of the key and weaves in all of the
// key's rLen + 1 digits: body 1, key 1, ..., body rLen + 1, key rLen + 1, then the body
// from its character rLen + 1 on. "61 " with key "123" (rLen 2) gives "g1c2Q3Q".
std::optional<QString> weave(const QString &hex, const QString &key, int rLen);

// strEncrypt: text becomes the hex text of the framed text (as the host's variable
// does); the result is the cipher text, or empty on any failure.
QString encipher(QString &text, int rLen, const KeySource &keys = systemKeyDigits);
// strDecrypt: the clear text, or empty when the cipher text is damaged, foreign or made
// with another key length. Texts woven with a key longer than their hex text (surplus
// key digits at the end) decipher as well.
QString decipher(const QString &cipherText, int rLen);

}  // namespace lumaro::cipher
