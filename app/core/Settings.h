#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

namespace lumaro::core {

// The settings file "MSCON.DLL" (IniPath). Every read sees the last value written (the
// parsed file is held in memory only while the file stays unchanged on disk). A missing
// file, section or key reads as "" or 0. It holds the administrator's password hash, so
// every write leaves it readable by its owner alone (0600), a file created by the write
// and an older one that others could read alike.
QString GetIniString(const QString &section, const QString &key);
int GetIniInt(const QString &section, const QString &key);
// Returns false when the value could not be written; the file then keeps its old content.
bool PutIniString(const QString &section, const QString &key, const QString &value);

// Why the settings file is not used: it lies where another user could have written it (see
// ObeyedFile.h), and reads as a missing file. Nothing when it is used or missing.
std::optional<QString> SettingsFileRefusal();

// The keys of a section of the settings file, in file order.
QStringList GetIniKeys(const QString &section);
// Several keys of one section in one atomic write: all of them or, on failure, none.
bool PutIniStrings(const QString &section, const QList<std::pair<QString, QString>> &keyValues);

QString GetIniStringFromFile(const QString &section, const QString &key, const QString &file);
bool PutIniStringToFile(const QString &section, const QString &key, const QString &value,
                        const QString &file);

// The built-in administrator password, in force while the settings file holds none.
QString DefaultAdminPassword();

// The administrator password in force as stored: key "config" of section "Main" (a
// salted hash, or a plain value from older installations), or the built-in default
// when the key is missing or empty. The default is never written back.
QString ReadAdminPassword();

// True while the settings file holds no administrator password.
bool DefaultAdminPasswordInForce();

// Whether the typed text is the administrator password in force.
bool CheckAdminPassword(const QString &typed);

// Stores a new administrator password as a salted hash. Returns false when the write failed.
bool StoreAdminPassword(const QString &plain);

// True when the stored value is a plain password from an older installation.
bool StoredAdminPasswordIsLegacy();

}  // namespace lumaro::core
