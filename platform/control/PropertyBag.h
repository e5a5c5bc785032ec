#pragma once

#include <QJsonObject>
#include <QObject>
#include <QStringList>
#include <QVariant>

// The property bag through which a host saves and loads the design-time settings of its
// controls. Controls reach it only through its meta-object, by the names ReadProperty
// and WriteProperty (see PropertyBagAccess.h); the host keeps its contents as JSON.
namespace lumaro::control {

class PropertyBag : public QObject {
    Q_OBJECT
public:
    explicit PropertyBag(QObject *parent = nullptr);
    explicit PropertyBag(const QJsonObject &values, QObject *parent = nullptr);

    // The stored value, or the default when the key is missing. Font and picture values
    // come back as objects owned by the bag.
    Q_INVOKABLE QVariant ReadProperty(const QString &name, const QVariant &defaultValue);
    // Stores the value, or leaves the key out when value and default have the same type
    // and the same value (an integer 1 is no Boolean True, so it is kept).
    Q_INVOKABLE void WriteProperty(const QString &name, const QVariant &value, const QVariant &defaultValue);

    QJsonObject values() const { return m_values; }
    // The keys read so far, in order; the last is the one a failed load stopped at.
    QStringList keysRead() const { return m_read; }

    // How one value is kept in JSON, and back; nullopt for a value the bag cannot keep.
    static std::optional<QJsonValue> toJson(const QVariant &value);
    QVariant fromJson(const QJsonValue &value);

private:
    QJsonObject m_values;
    QStringList m_read;
};

}  // namespace lumaro::control
