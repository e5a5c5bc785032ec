#include "cipher/StringCipher.h"

#include "platform/base/AnsiText.h"

#include <QList>
#include <QStringDecoder>
#include <cerrno>
#include <limits>
#include <sys/random.h>

namespace lumaro::cipher {
namespace {

constexpr QChar questionMark = u'?';

// A key this long would need more memory than a text ever should; the original ran out
// of memory there and returned the empty text as for any failure.
constexpr int longestKey = 1 << 20;

QStringView marker()
{
    return QStringView(frameMarker);
}

// GBK bytes to text, strictly: decodeAnsi would read bytes that happen to form valid
// UTF-8 (C8 AB, the GBK form of 全) as UTF-8.
std::optional<QChar> strictGbkChar(const QByteArray &bytes)
{
    QStringDecoder gbk("GBK", QStringDecoder::Flag::Stateless);
    const QString text = gbk.decode(bytes);
    if (!gbk.isValid() || gbk.hasError() || text.size() != 1 || platform::encodeAnsi(text) != bytes)
        return std::nullopt;
    return text.at(0);
}

std::optional<qint16> checkedSum(int a, int b)
{
    const int sum = a + b;
    if (sum < std::numeric_limits<qint16>::min() || sum > std::numeric_limits<qint16>::max())
        return std::nullopt;
    return qint16(sum);
}

// The digit of the key that shifts character i (from 0): the first rLen digits take
// turns (rLen > 0). Nothing when the key is too short to have it.
std::optional<QChar> shiftDigit(const QString &key, qsizetype i, int rLen)
{
    const qsizetype k = i % rLen;
    if (k >= key.size())
        return std::nullopt;
    return key.at(k);
}

std::optional<int> hexPart(QStringView part)
{
    // &H with up to four digits is a 16-bit number, with five to eight a 32-bit one;
    // a character code must be one of -32768..65535 either way.
    if (part.isEmpty() || part.size() > 8)
        return std::nullopt;
    quint32 value = 0;
    for (QChar c : part) {
        const int digit = c.isDigit() && c.unicode() < 128 ? c.unicode() - '0'
                          : (c.unicode() >= 'A' && c.unicode() <= 'F') ? c.unicode() - 'A' + 10
                          : (c.unicode() >= 'a' && c.unicode() <= 'f') ? c.unicode() - 'a' + 10
                                                                       : -1;
        if (digit < 0)
            return std::nullopt;
        value = value * 16 + quint32(digit);
    }
    if (part.size() <= 4)
        return int(qint16(quint16(value)));
    const qint32 wide = qint32(value);
    if (wide < -32768 || wide > 65535)
        return std::nullopt;
    return wide;
}

}  // namespace

std::optional<QString> systemKeyDigits(int count)
{
    if (count < 0)
        return std::nullopt;
    QString digits;
    digits.reserve(count);
    unsigned char buffer[256];
    while (digits.size() < count) {
        const ssize_t got = getrandom(buffer, sizeof buffer, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        for (ssize_t i = 0; i < got && digits.size() < count; ++i) {
            // 250 is the largest multiple of 10 within a byte: dropping the rest keeps
            // every digit equally likely.
            if (buffer[i] < 250)
                digits += QChar(u'0' + buffer[i] % 10);
        }
    }
    return digits;
}

qint16 ansiCode(QChar c)
{
    if (c.unicode() < 0x80)
        return qint16(c.unicode());
    const QByteArray bytes = platform::encodeAnsi(QString(c));
    if (bytes.isEmpty() || bytes.size() > 2 || strictGbkChar(bytes) != c)
        return qint16(questionMark.unicode());
    if (bytes.size() == 1)
        return qint16(quint8(bytes.at(0)));
    return qint16(quint16((quint8(bytes.at(0)) << 8) | quint8(bytes.at(1))));
}

std::optional<QChar> charOfAnsiCode(int code)
{
    if (code < -32768 || code > 65535)
        return std::nullopt;
    if (code >= 0 && code < 0x80)
        return QChar(char16_t(code));
    if (code >= 0 && code <= 0xFF)
        return strictGbkChar(QByteArray(1, char(code)));
    const quint16 word = quint16(code);
    QByteArray bytes;
    bytes.append(char(word >> 8));
    bytes.append(char(word & 0xFF));
    return strictGbkChar(bytes);
}

QString toHexText(const QString &text)
{
    QString hex;
    hex.reserve(text.size() * 3);
    for (QChar c : text) {
        hex += QString::number(quint16(ansiCode(c)), 16).toUpper();
        hex += u' ';
    }
    return hex;
}

std::optional<QString> fromHexText(const QString &hex)
{
    const QList<QStringView> parts = QStringView(hex).split(u' ');
    QString text;
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        const std::optional<int> code = hexPart(parts.at(i));
        const std::optional<QChar> c = code ? charOfAnsiCode(*code) : std::nullopt;
        if (!c)
            return std::nullopt;
        text += *c;
    }
    return text;
}

std::optional<QString> weave(const QString &hex, const QString &key, int rLen)
{
    // A remainder by zero, or a key of negative length read past its end: the
    // original failed at both.
    if (rLen <= 0)
        return std::nullopt;
    QString body;
    body.reserve(hex.size());
    for (qsizetype i = 0; i < hex.size(); ++i) {
        const std::optional<QChar> digit = shiftDigit(key, i, rLen);
        const std::optional<qint16> code = digit ? checkedSum(ansiCode(hex.at(i)), ansiCode(*digit)) : std::nullopt;
        const std::optional<QChar> c = code ? charOfAnsiCode(*code) : std::nullopt;
        if (!c)
            return std::nullopt;
        body += *c;
    }
    QString out;
    out.reserve(body.size() + 2 * qsizetype(rLen) + 2);
    for (qsizetype i = 0; i <= rLen; ++i) {
        if (i < body.size())
            out += body.at(i);
        if (i < key.size())
            out += key.at(i);
    }
    if (rLen < body.size())
        out += QStringView(body).mid(rLen);
    return out;
}

QString encipher(QString &text, int rLen, const KeySource &keys)
{
    try {
        text = marker().toString() + text + marker().toString();
        if (rLen > longestKey)
            return {};
        // A negative length draws no key; the shift then fails for want of digits.
        const std::optional<QString> key = rLen < 0 ? std::optional<QString>(QString()) : keys(rLen + 1);
        if (!key)
            return {};
        text = toHexText(text);
        return weave(text, *key, rLen).value_or(QString());
    } catch (...) {
        return {};
    }
}

QString decipher(const QString &cipherText, int rLen)
{
    if (rLen <= 0)
        return {};
    try {
        const qsizetype size = cipherText.size();
        const qint64 pairs = rLen;
        QString key;
        QString body;
        if (size <= 2 * pairs + 1) {
            // A key longer than the hex text: the weave ran out of body characters and
            // left the surplus key digits side by side at the end. Such a text is
            // rLen + 1 characters longer than its body (a full weave is rLen + 2 longer
            // and never this short), so the body's length follows from the text's.
            const qint64 bodySize = size - pairs - 1;
            if (bodySize < 0)
                return {};
            for (qint64 i = 0; i < bodySize; ++i) {
                body += cipherText.at(2 * i);
                key += cipherText.at(2 * i + 1);
            }
            key += QStringView(cipherText).mid(2 * bodySize);
        } else {
            // Positions 2, 4, ..., 2 rLen + 2 carry the key; 1, 3, ..., 2 rLen - 1 and
            // everything from 2 rLen + 3 on the body.
            for (qint64 i = 1; i <= pairs + 1; ++i)
                key += cipherText.at(2 * i - 1);
            for (qint64 i = 1; i <= pairs; ++i)
                body += cipherText.at(2 * i - 2);
            body += QStringView(cipherText).mid(2 * pairs + 2);
        }

        QString hex;
        hex.reserve(body.size());
        for (qsizetype j = 0; j < body.size(); ++j) {
            const std::optional<QChar> digit = shiftDigit(key, j, rLen);
            const std::optional<qint16> code = digit ? checkedSum(ansiCode(body.at(j)), -ansiCode(*digit)) : std::nullopt;
            const std::optional<QChar> c = code ? charOfAnsiCode(*code) : std::nullopt;
            if (!c)
                return {};
            hex += *c;
        }
        const std::optional<QString> text = fromHexText(hex);
        if (!text || !text->startsWith(marker()) || !text->endsWith(marker()) || text->size() < 2 * marker().size())
            return {};
        return text->mid(marker().size(), text->size() - 2 * marker().size());
    } catch (...) {
        return {};
    }
}

}  // namespace lumaro::cipher
