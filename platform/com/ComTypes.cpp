#include "platform/com/ComTypes.h"

namespace lumaro::com {

QString guidText(const QUuid &guid)
{
    return guid.toString(QUuid::WithBraces).toUpper();
}

QUuid guidFromText(QStringView text)
{
    const QStringView trimmed = text.trimmed();
    // QUuid reads a few loose forms; the registry and the type library only use these two.
    if (trimmed.size() != 38 && trimmed.size() != 36)
        return {};
    if (trimmed.size() == 38 && (!trimmed.startsWith(u'{') || !trimmed.endsWith(u'}')))
        return {};
    return QUuid::fromString(trimmed);
}

QString hresultText(HResult hr)
{
    return QStringLiteral("0x%1").arg(quint32(hr), 8, 16, QLatin1Char('0'));
}

}  // namespace lumaro::com
