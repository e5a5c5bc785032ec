#include "platform/base/AnsiText.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>

namespace lumaro::platform {
namespace {

// Short GBK texts are often valid UTF-8 by accident (全 is C8 AB, a two-byte UTF-8
// sequence), while Chinese written in UTF-8 takes three bytes a character. So bytes
// count as UTF-8 only when they decode without error and their multi-byte sequences
// are mostly of three or four bytes.
bool looksLikeUtf8(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (utf8.hasError())
        return false;
    int twoByte = 0;
    int longer = 0;
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0xC0 && b < 0xE0)
            ++twoByte;
        else if (b >= 0xE0)
            ++longer;
    }
    return longer >= twoByte;
}

QString decodeGbkStrict(const QByteArray &bytes, bool *ok)
{
    QStringDecoder gbk("GBK", QStringDecoder::Flag::Stateless);
    const QString text = gbk.decode(bytes);
    *ok = gbk.isValid() && !gbk.hasError();
    return text;
}

}  // namespace

TextEncoding guessEncoding(const QByteArray &bytes)
{
    static const QByteArray bom("\xEF\xBB\xBF");
    if (bytes.startsWith(bom))
        return TextEncoding::Utf8;
    const bool ascii = std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    return !ascii && looksLikeUtf8(bytes) ? TextEncoding::Utf8 : TextEncoding::Gbk;
}

QString decodeAs(const QByteArray &bytes, TextEncoding encoding)
{
    static const QByteArray bom("\xEF\xBB\xBF");
    if (encoding == TextEncoding::Utf8)
        return QString::fromUtf8(bytes.startsWith(bom) ? bytes.mid(bom.size()) : bytes);
    QStringDecoder gbk("GBK");
    if (!gbk.isValid())
        return QString::fromLatin1(bytes);
    return gbk.decode(bytes);
}

std::optional<QByteArray> encodeExactly(const QString &text, TextEncoding encoding)
{
    if (encoding == TextEncoding::Gbk) {
        if (!fitsAnsi(text))
            return std::nullopt;
        return encodeAnsi(text);
    }
    QStringEncoder utf8(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    QByteArray bytes = utf8.encode(text);
    // A lone surrogate has no UTF-8 form; the encoder would write a replacement.
    if (utf8.hasError() || QString::fromUtf8(bytes) != text)
        return std::nullopt;
    return bytes;
}

QString decodeAnsi(const QByteArray &bytes)
{
    static const QByteArray bom("\xEF\xBB\xBF");
    if (bytes.startsWith(bom))
        return QString::fromUtf8(bytes.mid(bom.size()));
    if (looksLikeUtf8(bytes))
        return QString::fromUtf8(bytes);
    QStringDecoder gbk("GBK");
    if (!gbk.isValid())
        return QString::fromLatin1(bytes);
    return gbk.decode(bytes);
}

QByteArray encodeAnsi(const QString &text)
{
    QStringEncoder gbk("GBK");
    if (!gbk.isValid())
        return text.toLatin1();
    return gbk.encode(text);
}

bool fitsAnsi(const QString &text)
{
    QStringEncoder gbk("GBK");
    const QByteArray bytes = gbk.encode(text);
    if (!gbk.isValid() || gbk.hasError())
        return false;
    bool ok = false;
    return decodeGbkStrict(bytes, &ok) == text && ok;
}

QString truncateAnsi(const QString &text, int maxBytes)
{
    // A character takes at most two bytes and two UTF-16 units, so a text of up to
    // maxBytes / 2 units fits; a longer one is cut character by character without
    // ever encoding it whole.
    if (text.size() <= maxBytes / 2)
        return text;
    QStringEncoder gbk("GBK", QStringEncoder::Flag::Stateless);
    QString out;
    int used = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int len = (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) ? 2 : 1;
        const QString ch = text.mid(i, len);
        const int bytes = gbk.isValid() ? int(QByteArray(gbk.encode(ch)).size()) : int(ch.toLatin1().size());
        if (used + bytes > maxBytes)
            break;
        out += ch;
        used += bytes;
        i += len - 1;
    }
    // Lone surrogates may encode differently alone than in a row: the whole cut decides.
    while (!out.isEmpty() && encodeAnsi(out).size() > maxBytes)
        out.chop(out.size() >= 2 && out.back().isLowSurrogate() && out.at(out.size() - 2).isHighSurrogate() ? 2 : 1);
    return out;
}

}  // namespace lumaro::platform
