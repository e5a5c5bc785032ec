#include "platform/base/AnsiText.h"

#include <QStringDecoder>
#include <QStringEncoder>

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
    if (encodeAnsi(text).size() <= maxBytes)
        return text;
    QString out;
    int used = 0;
    for (int i = 0; i < text.size(); ++i) {
        const int len = (text.at(i).isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        const QString ch = text.mid(i, len);
        const int bytes = encodeAnsi(ch).size();
        if (used + bytes > maxBytes)
            break;
        out += ch;
        used += bytes;
        i += len - 1;
    }
    return out;
}

}  // namespace lumaro::platform
