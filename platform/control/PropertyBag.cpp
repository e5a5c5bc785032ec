/*
 * Stores control settings as JSON for a host and turns them back into values a control can read.
 * ReadProperty logs each key it is asked for, then converts the stored JSON with fromJson.
 * WriteProperty drops a key whose value equals its default (sameValue), and otherwise stores what
 * toJson makes of the value. Fonts and pictures are kept as tagged JSON objects: {"font": {...}}
 * and {"picture": base64 PNG}. A null object is kept as JSON null.
 */
#include "platform/control/PropertyBag.h"

#include "platform/control/ControlErrors.h"
#include "platform/control/FontObject.h"

#include <QBuffer>
#include <QJsonArray>
#include <cmath>

namespace lumaro::control {
namespace {

QObject *objectOf(const QVariant &value)
{
    // The PointerToQObject flag is checked before value<QObject *>(), so a QVariant holding
    // anything else gives nullptr rather than a converted value.
    return value.metaType().flags().testFlag(QMetaType::PointerToQObject) ? value.value<QObject *>() : nullptr;
}

bool isObjectValue(const QVariant &value)
{
    return value.metaType().flags().testFlag(QMetaType::PointerToQObject);
}

// Only these six fields are saved and compared, so weight and charset take no part in either.
QJsonObject fontJson(const QFont &f)
{
    return QJsonObject{{QStringLiteral("Name"), f.family()},
                       {QStringLiteral("Size"), f.pointSizeF()},
                       {QStringLiteral("Bold"), f.bold()},
                       {QStringLiteral("Italic"), f.italic()},
                       {QStringLiteral("Underline"), f.underline()},
                       {QStringLiteral("Strikethrough"), f.strikeOut()}};
}

bool sameValue(const QVariant &value, const QVariant &def)
{
    // An object value never equals a non-object default. Two null objects are equal, and one null
    // object is not equal to a non-null one.
    if (isObjectValue(value) || isObjectValue(def)) {
        if (!isObjectValue(value) || !isObjectValue(def))
            return false;
        const QObject *a = objectOf(value);
        const QObject *b = objectOf(def);
        if (!a || !b)
            return a == b;
        const std::optional<QFont> fa = FontObject::fontOf(a);
        const std::optional<QFont> fb = FontObject::fontOf(b);
        // A font never equals a picture. Two fonts count as equal when their six saved fields
        // match, whatever class carries them.
        if (fa || fb)
            return fa && fb && fontJson(*fa) == fontJson(*fb);
        return PictureObject::imageOf(a) == PictureObject::imageOf(b);
    }
    // The types must match as well as the values, so an int 1 with a bool true default is still
    // written.
    return value.metaType() == def.metaType() && value == def;
}

}  // namespace

PropertyBag::PropertyBag(QObject *parent) : QObject(parent) {}

PropertyBag::PropertyBag(const QJsonObject &values, QObject *parent) : QObject(parent), m_values(values) {}

QVariant PropertyBag::ReadProperty(const QString &name, const QVariant &defaultValue)
{
    // The key is recorded before the lookup. If a control's handler throws on this key, it is the
    // last entry of keysRead(), and HostForm uses that.
    m_read << name;
    const auto it = m_values.constFind(name);
    if (it == m_values.constEnd())
        return defaultValue;
    return fromJson(*it);
}

void PropertyBag::WriteProperty(const QString &name, const QVariant &value, const QVariant &defaultValue)
{
    if (sameValue(value, defaultValue)) {
        m_values.remove(name);
        return;
    }
    // A nullopt here, such as a NaN or an unlisted type, is reported as TypeMismatch under the
    // key's name.
    const std::optional<QJsonValue> json = toJson(value);
    if (!json)
        raiseError(error::TypeMismatch, name);
    m_values.insert(name, *json);
}

std::optional<QJsonValue> PropertyBag::toJson(const QVariant &value)
{
    if (isObjectValue(value)) {
        const QObject *object = objectOf(value);
        if (!object)
            return QJsonValue(QJsonValue::Null);
        if (const std::optional<QFont> f = FontObject::fontOf(object))
            return QJsonObject{{QStringLiteral("font"), fontJson(*f)}};
        const QImage image = PictureObject::imageOf(object);
        QByteArray png;
        QBuffer buffer(&png);
        // A null image skips encoding and is stored as an empty picture string. Reading it back
        // gives a PictureObject whose image is null.
        if (!image.isNull() && (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")))
            return std::nullopt;
        return QJsonObject{{QStringLiteral("picture"), QString::fromLatin1(png.toBase64())}};
    }
    switch (value.metaType().id()) {
    case QMetaType::Bool: return QJsonValue(value.toBool());
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Char:
    case QMetaType::SChar:
    // Every signed and unsigned width up to Long is widened to a 64-bit integer and stored as a
    // JSON number.
    case QMetaType::UChar: return QJsonValue(value.toLongLong());
    case QMetaType::Float:
    case QMetaType::Double: {
        const double d = value.toDouble();
        // JSON has no NaN or infinity, so such a value counts as one the bag cannot keep.
        if (!std::isfinite(d))
            return std::nullopt;
        return QJsonValue(d);
    }
    case QMetaType::QString: return QJsonValue(value.toString());
    case QMetaType::QFont: return QJsonObject{{QStringLiteral("font"), fontJson(value.value<QFont>())}};
    default: return std::nullopt;
    }
}

QVariant PropertyBag::fromJson(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Bool: return value.toBool();
    case QJsonValue::String: return value.toString();
    case QJsonValue::Double: {
        const double d = value.toDouble();
        // A JSON number that is whole and fits in 32 bits comes back as int, and any other number
        // as double. For example, 3.0 gives int 3, while 2.5 and 3e9 stay double.
        if (d == std::floor(d) && d >= -2147483648.0 && d <= 2147483647.0)
            return int(d);
        return d;
    }
    case QJsonValue::Null: return QVariant::fromValue<QObject *>(nullptr);
    case QJsonValue::Object: {
        const QJsonObject o = value.toObject();
        if (o.contains(QLatin1String("font"))) {
            const QJsonObject f = o.value(QLatin1String("font")).toObject();
            // The object is parented to the bag, so it lives as long as the bag does.
            auto *font = new FontObject(QFont(), this);
            font->setName(f.value(QLatin1String("Name")).toString());
            font->setSize(f.value(QLatin1String("Size")).toDouble());
            font->setBold(f.value(QLatin1String("Bold")).toBool());
            font->setItalic(f.value(QLatin1String("Italic")).toBool());
            font->setUnderline(f.value(QLatin1String("Underline")).toBool());
            font->setStrikethrough(f.value(QLatin1String("Strikethrough")).toBool());
            return QVariant::fromValue<QObject *>(font);
        }
        if (o.contains(QLatin1String("picture"))) {
            QImage image;
            image.loadFromData(QByteArray::fromBase64(o.value(QLatin1String("picture")).toString().toLatin1()), "PNG");
            return QVariant::fromValue<QObject *>(new PictureObject(image, this));
        }
        // An object with neither tag comes back as an invalid QVariant.
        return {};
    }
    default: return {};
    }
}

}  // namespace lumaro::control
