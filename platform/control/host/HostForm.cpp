/*
 * Keeps a form of controls, each created by program identifier and sited as a child widget at a
 * rectangle given in twips. site() hooks each control's events and property notifications into the
 * event log and the modified flag. Controls keep their settings through their InitProperties,
 * ReadProperties and WriteProperties handlers, which are called by name with a PropertyBag. save()
 * serializes every control before writing anything. load() checks the whole file before it clears
 * the form. When a control fails to load, its appliedKeys and savedProperties decide which keys a
 * later save takes from the control and which it copies from the file.
 */
#include "platform/control/host/HostForm.h"

#include "platform/base/LinkGuard.h"
#include "platform/com/ComHost.h"
#include "platform/control/EventArgs.h"
#include "platform/control/PropertyBag.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <cmath>
#include <exception>

namespace lumaro::control {
namespace {

// Runs a property-bag handler of the control by name. A control without the handler has
// nothing to keep; an error it raises comes back as its text.
bool runHandler(QWidget *widget, const char *handler, QObject *bag, QString *error)
{
    // A handler that takes a bag is looked up as "Name(QObject*)", otherwise as "Name()". A
    // control that does not declare it counts as a success.
    const QByteArray signature = QByteArray(handler) + (bag ? "(QObject*)" : "()");
    if (widget->metaObject()->indexOfMethod(signature.constData()) < 0)
        return true;
    // The handler runs directly on this thread, so an exception it throws reaches these catch
    // clauses.
    try {
        if (bag)
            QMetaObject::invokeMethod(widget, handler, Qt::DirectConnection, Q_ARG(QObject *, bag));
        else
            QMetaObject::invokeMethod(widget, handler, Qt::DirectConnection);
        return true;
    } catch (const com::DispatchError &e) {
        *error = QStringLiteral("%1 (error %2)").arg(e.description()).arg(e.number());
    } catch (const std::exception &e) {
        *error = QString::fromUtf8(e.what());
    }
    return false;
}

// Formats one event argument for the log: strings are quoted, objects show as <object>, and
// anything else uses its QVariant text. For example, a KeyPress of 97 logs as
// "Entrix1.KeyPress(97)".
QString argumentText(const QVariant &v)
{
    if (v.metaType().id() == QMetaType::QString)
        return QLatin1Char('"') + v.toString() + QLatin1Char('"');
    if (v.metaType().flags().testFlag(QMetaType::PointerToQObject))
        return QStringLiteral("<object>");
    return v.toString();
}

}  // namespace

HostForm::HostForm(QWidget *parent) : QWidget(parent)
{
    setAutoFillBackground(true);
}

HostForm::~HostForm()
{
    // Whoever listens may be going away with this form.
    blockSignals(true);
    // With signals blocked, clear() emits no controlsChanged for each control it removes.
    clear();
}

QRect HostForm::toPixels(const QRect &twips) const
{
    // Each coordinate is divided by the twips per pixel and rounded. For example, at 15 twips per
    // pixel, a width of 1800 twips becomes 120 pixels.
    const double tx = twipsPerPixelX(this);
    const double ty = twipsPerPixelY(this);
    return QRect(int(std::lround(twips.x() / tx)), int(std::lround(twips.y() / ty)),
                 int(std::lround(twips.width() / tx)), int(std::lround(twips.height() / ty)));
}

SitedControl *HostForm::site(std::unique_ptr<SitedControl> sited, std::unique_ptr<com::Dispatch> object)
{
    SitedControl *s = sited.get();
    if (object) {
        QObject *o = object->object();
        // A created object that is not a widget is still kept as the dispatch, but it gets no
        // place on the form, and the property-bag handlers are skipped for it.
        s->widget = o && o->isWidgetType() ? static_cast<QWidget *>(o) : nullptr;
        if (s->widget) {
            s->widget->setParent(this);
            s->widget->setObjectName(s->name);
            s->widget->setGeometry(toPixels(s->twips));
            s->widget->show();
        }
        // Both handlers capture s as a raw pointer. This works because removeControl resets the
        // dispatch before the SitedControl is destroyed.
        object->setEventHandler([this, s](const com::MemberInfo &event, QVariantList &args) {
            if (m_eventHook)
                m_eventHook(*s, event, args);
            QStringList shown;
            for (const QVariant &a : args)
                shown << argumentText(a);
            log(QStringLiteral("%1.%2(%3)").arg(s->name, event.name, shown.join(QStringLiteral(", "))));
        });
        object->setPropertyChangeHandler([this, s](const QString &property) {
            m_modified = true;
            // After a failed load, a property the control changes since then counts as applied, so
            // saving takes its current value instead of the saved one.
            if (s->loadFailed && !s->appliedKeys.contains(property))
                s->appliedKeys << property;
            log(QStringLiteral("%1: %2").arg(s->name, property));
            emit controlPropertyChanged(s->name, property);
        });
        s->dispatch = std::move(object);
    }
    // A control whose object is null is still kept, with no dispatch or widget. This is how a
    // control that failed to load keeps its saved settings for the next save.
    m_controls.push_back(std::move(sited));
    emit controlsChanged();
    return s;
}

SitedControl *HostForm::addControl(const QString &progId, const QString &name, const QRect &twips, QString *error)
{
    QString reason;
    // control() compares names case-insensitively, so "entrix1" is refused when "Entrix1" exists.
    if (name.isEmpty() || control(name))
        reason = QStringLiteral("the name \"%1\" is empty or already used").arg(name);
    std::unique_ptr<com::Dispatch> object;
    if (reason.isEmpty()) {
        const com::HResult status = com::createObject(progId, &object);
        if (com::failed(status))
            reason = QStringLiteral("%1 cannot be created (%2)").arg(progId, com::hresultText(status));
    }
    if (!reason.isEmpty()) {
        if (error)
            *error = reason;
        return nullptr;
    }
    auto sited = std::make_unique<SitedControl>();
    sited->name = name;
    sited->progId = progId;
    sited->twips = twips;
    SitedControl *s = site(std::move(sited), std::move(object));
    // If InitProperties fails, its reason is still reported, but the control stays on the form and
    // is returned.
    if (s->widget && !runHandler(s->widget, "InitProperties", nullptr, &reason)) {
        if (error)
            *error = reason;
    }
    m_modified = true;
    return s;
}

SitedControl *HostForm::control(const QString &name) const
{
    for (const auto &c : m_controls) {
        if (c->name.compare(name, Qt::CaseInsensitive) == 0)
            return c.get();
    }
    return nullptr;
}

void HostForm::removeControl(const QString &name)
{
    for (auto it = m_controls.begin(); it != m_controls.end(); ++it) {
        if ((*it)->name.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        // The entry leaves the vector first, so nothing that runs during the teardown finds it by
        // name.
        std::unique_ptr<SitedControl> gone = std::move(*it);
        m_controls.erase(it);
        // The dispatch first: its event and notification handlers point into this form.
        QWidget *widget = gone->widget;
        gone->dispatch.reset();
        delete widget;
        m_modified = true;
        emit controlsChanged();
        return;
    }
}

void HostForm::clear()
{
    // Each call removes one entry, so the loop ends once the list is empty.
    while (!m_controls.empty())
        removeControl(m_controls.back()->name);
}

void HostForm::log(const QString &line)
{
    m_eventLog << line;
    emit eventLogged(line);
}

QJsonObject HostForm::writeControl(SitedControl &sited)
{
    QJsonObject out{{QStringLiteral("name"), sited.name},
                    {QStringLiteral("progid"), sited.progId},
                    {QStringLiteral("left"), sited.twips.x()},
                    {QStringLiteral("top"), sited.twips.y()},
                    {QStringLiteral("width"), sited.twips.width()},
                    {QStringLiteral("height"), sited.twips.height()}};
    // A control with no widget, for example one that could not be created, writes back exactly
    // what was loaded for it.
    QJsonObject properties = sited.savedProperties;
    if (sited.widget) {
        PropertyBag bag;
        QString reason;
        if (!runHandler(sited.widget, "WriteProperties", &bag, &reason))
            throw std::runtime_error(QStringLiteral("%1: %2").arg(sited.name, reason).toStdString());
        properties = bag.values();
        if (sited.loadFailed) {
            // What loading did not apply stays as it was saved.
            QStringList keys = properties.keys() + sited.savedProperties.keys();
            keys.removeDuplicates();
            for (const QString &key : keys) {
                if (sited.appliedKeys.contains(key))
                    continue;
                if (sited.savedProperties.contains(key))
                    properties.insert(key, sited.savedProperties.value(key));
                else
                    properties.remove(key);
            }
        }
    }
    out.insert(QStringLiteral("properties"), properties);
    return out;
}

bool HostForm::save(const QString &path, QString *error)
{
    const auto fail = [&](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
    const QString absolute = QFileInfo(path).absoluteFilePath();
    // A file that load() found damaged is never overwritten, so its contents stay as they are.
    if (m_damagedFiles.contains(absolute))
        return fail(QStringLiteral("%1 could not be read when it was opened; it is not overwritten").arg(path));
    QJsonArray controls;
    try {
        // Every control is serialized before anything is written, so a failing WriteProperties
        // leaves the file untouched.
        for (const auto &c : m_controls)
            controls.append(writeControl(*c));
    } catch (const std::exception &e) {
        return fail(QString::fromUtf8(e.what()));
    }
    // The form's pixel size is saved in twips, the unit used for the control rectangles.
    const QJsonObject form{{QStringLiteral("form"), objectName().isEmpty() ? QStringLiteral("Form1") : objectName()},
                           {QStringLiteral("width"), int(std::lround(width() * twipsPerPixelX(this)))},
                           {QStringLiteral("height"), int(std::lround(height() * twipsPerPixelY(this)))},
                           {QStringLiteral("controls"), controls}};
    const platform::GuardedReplace written
        = platform::replaceGuarded(path, QJsonDocument(form).toJson(QJsonDocument::Indented));
    if (written.refusal)
        return fail(*written.refusal);
    if (!written.written)
        return fail(QStringLiteral("%1: %2").arg(path, written.error));
    // The modified flag is cleared only after the file has been written.
    m_modified = false;
    return true;
}

bool HostForm::load(const QString &path, QString *error)
{
    const auto fail = [&](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("%1: %2").arg(path, file.errorString()));
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parseError);
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QString damage;
    if (parseError.error != QJsonParseError::NoError)
        damage = QStringLiteral("%1 at offset %2").arg(parseError.errorString()).arg(parseError.offset);
    else if (!doc.isObject() || !doc.object().value(QLatin1String("controls")).isArray())
        damage = QStringLiteral("no saved form");
    // When the document is no object, or has no array, this array is empty.
    const QJsonArray entries = doc.object().value(QLatin1String("controls")).toArray();
    for (const QJsonValue &v : entries) {
        const QJsonObject o = v.toObject();
        // Only the first problem is reported, but every entry is checked before anything on the
        // form changes.
        if (damage.isEmpty() && (o.value(QLatin1String("name")).toString().isEmpty()
                                 || o.value(QLatin1String("progid")).toString().isEmpty()
                                 || !o.value(QLatin1String("properties")).isObject()))
            damage = QStringLiteral("a control without name, program identifier or properties");
    }
    if (!damage.isEmpty()) {
        // The path is remembered, so a later save() to the same file is refused.
        if (!m_damagedFiles.contains(absolute))
            m_damagedFiles << absolute;
        return fail(QStringLiteral("%1 is damaged: %2").arg(path, damage));
    }

    // The old controls are removed only after the whole file has passed the checks.
    clear();
    m_loadErrors.clear();
    for (const QJsonValue &v : entries) {
        const QJsonObject o = v.toObject();
        auto sited = std::make_unique<SitedControl>();
        sited->name = o.value(QLatin1String("name")).toString();
        sited->progId = o.value(QLatin1String("progid")).toString();
        sited->twips = QRect(o.value(QLatin1String("left")).toInt(), o.value(QLatin1String("top")).toInt(),
                             o.value(QLatin1String("width")).toInt(), o.value(QLatin1String("height")).toInt());
        sited->savedProperties = o.value(QLatin1String("properties")).toObject();
        std::unique_ptr<com::Dispatch> object;
        const com::HResult status = com::createObject(sited->progId, &object);
        // A duplicate name is treated like a failed creation. The entry is still sited without an
        // object, so its saved settings are written back on save.
        if (com::failed(status) || control(sited->name)) {
            sited->loadFailed = true;
            m_loadErrors << QStringLiteral("%1: %2 cannot be created (%3)")
                                .arg(sited->name, sited->progId, com::hresultText(status));
            object.reset();
        }
        SitedControl *s = site(std::move(sited), std::move(object));
        if (!s->widget)
            continue;
        // The bag reads from this control's saved settings, and it is destroyed together with any
        // font or picture objects it handed out.
        PropertyBag bag(s->savedProperties);
        QString reason;
        if (!runHandler(s->widget, "ReadProperties", &bag, &reason)) {
            // A ReadProperties failure is reported in loadErrors() but does not make load() fail.
            s->loadFailed = true;
            // The key it stopped at and every key it did not reach keep their saved values.
            s->appliedKeys = bag.keysRead();
            if (!s->appliedKeys.isEmpty())
                s->appliedKeys.removeLast();
            m_loadErrors << QStringLiteral("%1: %2").arg(s->name, reason);
        }
    }
    // This runs after the ReadProperties handlers, whose change notifications set m_modified, so a
    // freshly loaded form counts as unmodified.
    m_modified = false;
    return true;
}

}  // namespace lumaro::control
