/*
 * Reads and writes INI-style settings through the platform profile functions, mostly on the
 * settings file named by IniPath, and keeps the administrator password in its Main/config key.
 * Read strings pass through cleaned, and an empty IniPath makes those reads give "" or 0 and
 * writes fail. A password check verifies against a salted hash when the stored value is one,
 * otherwise it compares against the plain stored text or the built-in default.
 */
#include "app/core/Settings.h"

#include "app/core/CoreState.h"
#include "app/core/PasswordHash.h"
#include "platform/base/IniProfile.h"

namespace lumaro::core {
namespace {

const QString kMain = QStringLiteral("Main");
const QString kConfig = QStringLiteral("config");
constexpr int kBufferSize = 500;

QString cleaned(QString value)
{
    // NULs are removed before trimming, so a read value "ab\0 " becomes "ab " and then "ab".
    value.remove(QChar(0));
    return value.trimmed();
}

}  // namespace

QString GetIniStringFromFile(const QString &section, const QString &key, const QString &file)
{
    if (file.isEmpty())
        return {};
    return cleaned(platform::readProfileString(file, section, key, {}, kBufferSize));
}

bool PutIniStringToFile(const QString &section, const QString &key, const QString &value,
                        const QString &file)
{
    return !file.isEmpty() && platform::writeProfileString(file, section, key, value);
}

// The settings file decides what the program does (the administrator's password among
// it): it is read only where the user could write it, and a refused one reads as none.
QString GetIniString(const QString &section, const QString &key)
{
    if (IniPath.isEmpty())
        return {};
    return cleaned(platform::readProfileString(IniPath, section, key, {}, kBufferSize, platform::ProfileUse::Obeyed));
}

int GetIniInt(const QString &section, const QString &key)
{
    if (IniPath.isEmpty())
        return 0;
    return platform::readProfileInt(IniPath, section, key, 0, platform::ProfileUse::Obeyed);
}

std::optional<QString> SettingsFileRefusal()
{
    if (IniPath.isEmpty())
        return std::nullopt;
    return platform::profileRefusal(IniPath);
}

bool PutIniString(const QString &section, const QString &key, const QString &value)
{
    // A single key goes through the batch write, so it gets the same owner-only permissions and
    // all-or-nothing write.
    return PutIniStrings(section, {{key, value}});
}

QStringList GetIniKeys(const QString &section)
{
    if (IniPath.isEmpty())
        return {};
    return platform::readProfileKeys(IniPath, section, platform::ProfileUse::Obeyed);
}

bool PutIniStrings(const QString &section, const QList<std::pair<QString, QString>> &keyValues)
{
    if (IniPath.isEmpty())
        return false;
    std::vector<platform::ProfileWrite> writes;
    writes.reserve(keyValues.size());
    for (const auto &[key, value] : keyValues)
        writes.push_back({section, key, value});
    // The file holds the administrator's password hash: only its owner may read it.
    return platform::writeProfileStrings(IniPath, writes, platform::ProfileAccess::OwnerOnly,
                                         platform::ProfileUse::Obeyed);
}

QString DefaultAdminPassword()
{
    return QStringLiteral(LUMARO_DEFAULT_ADMIN_PASSWORD);
}

QString ReadAdminPassword()
{
    const QString stored = GetIniString(kMain, kConfig);
    // An empty stored value counts as missing: both a missing key and "config=" put the default in
    // force.
    return stored.isEmpty() ? DefaultAdminPassword() : stored;
}

bool DefaultAdminPasswordInForce()
{
    return GetIniString(kMain, kConfig).isEmpty();
}

bool CheckAdminPassword(const QString &typed)
{
    const QString inForce = ReadAdminPassword();
    // A stored value that is not a hash is plain text from an older installation and is compared
    // as typed.
    if (IsPasswordHash(inForce))
        return VerifyPasswordHash(typed, inForce);
    return typed == inForce;
}

bool StoreAdminPassword(const QString &plain)
{
    // Only the hash of the new password is written, never the plain text.
    return PutIniString(kMain, kConfig, HashPassword(plain));
}

bool StoredAdminPasswordIsLegacy()
{
    const QString stored = GetIniString(kMain, kConfig);
    // An empty value means the default is in force rather than a legacy entry, so it is excluded
    // before the hash test.
    return !stored.isEmpty() && !IsPasswordHash(stored);
}

}  // namespace lumaro::core
