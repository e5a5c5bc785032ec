#pragma once

#include "platform/com/Dispatch.h"

#include <QJsonObject>
#include <QRect>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

// A host form: sites controls created by program identifier through the registry at a
// rectangle in twips, gives them the form's font as their ambient font, runs their
// property-bag handlers (InitProperties for a new control, ReadProperties for a loaded
// one, WriteProperties on saving), logs their events and change notifications and keeps
// the saved form as JSON.
namespace lumaro::control {

struct SitedControl {
    QString name;
    QString progId;
    QRect twips;
    std::unique_ptr<com::Dispatch> dispatch;  // empty when the control could not be created
    QWidget *widget = nullptr;
    // The saved settings, and for a control that failed to load the keys it applied
    // before it stopped (and those changed since): saving keeps every other key as it
    // was saved instead of replacing it with what the control holds.
    QJsonObject savedProperties;
    QStringList appliedKeys;
    bool loadFailed = false;
};

class HostForm : public QWidget {
    Q_OBJECT
public:
    explicit HostForm(QWidget *parent = nullptr);
    ~HostForm() override;

    // Creates the control, sites it at the rectangle (twips) and runs InitProperties.
    // nullptr with the reason in *error when it cannot be created.
    SitedControl *addControl(const QString &progId, const QString &name, const QRect &twips,
                             QString *error = nullptr);
    // Removes a control, its events and its notifications first.
    void removeControl(const QString &name);
    void clear();

    SitedControl *control(const QString &name) const;
    const std::vector<std::unique_ptr<SitedControl>> &controls() const { return m_controls; }

    // Writes the form whole or not at all (platform::replaceGuarded). A file that failed
    // to load as damaged is not overwritten, nor reached through a link another user
    // planted in a shared folder. False with the reason on failure (nothing is written
    // then).
    bool save(const QString &path, QString *error = nullptr);
    // Replaces the form's controls with the saved ones. A file that is no saved form is
    // reported and nothing changes. A control that cannot be created or refuses a saved
    // value is reported in loadErrors() and keeps what it did not apply.
    bool load(const QString &path, QString *error = nullptr);
    QStringList loadErrors() const { return m_loadErrors; }

    // Every event ("Entrix1.KeyPress(97)") and change notification ("Entrix1: Text").
    QStringList eventLog() const { return m_eventLog; }
    void clearEventLog() { m_eventLog.clear(); }

    // Called for every event before it is logged; the hook may write the by-reference
    // arguments, as a host's event handler does.
    using EventHook = std::function<void(SitedControl &, const com::MemberInfo &, QVariantList &)>;
    void setEventHook(EventHook hook) { m_eventHook = std::move(hook); }

    bool isModified() const { return m_modified; }

    QRect toPixels(const QRect &twips) const;

signals:
    void eventLogged(const QString &line);
    void controlPropertyChanged(const QString &control, const QString &property);
    void controlsChanged();

private:
    SitedControl *site(std::unique_ptr<SitedControl> sited, std::unique_ptr<com::Dispatch> object);
    void log(const QString &line);
    QJsonObject writeControl(SitedControl &sited);

    std::vector<std::unique_ptr<SitedControl>> m_controls;
    QStringList m_eventLog;
    QStringList m_loadErrors;
    QStringList m_damagedFiles;
    EventHook m_eventHook;
    bool m_modified = false;
};

}  // namespace lumaro::control
