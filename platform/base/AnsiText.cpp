#include "platform/base/AnsiText.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace lumaro::platform {
namespace {

bool isValidUtf8(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    return !utf8.hasError();
}

}  // namespace

QString decodeAnsi(const QByteArray &bytes)
{
    static const QByteArray bom("\xEF\xBB\xBF");
    if (bytes.startsWith(bom))
        return QString::fromUtf8(bytes.mid(bom.size()));
    if (isValidUtf8(bytes))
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
    QByteArray bytes = gbk.encode(text);
    return gbk.isValid() && !gbk.hasError() && decodeAnsi(bytes) == text;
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
