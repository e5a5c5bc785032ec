#include "app/device/ParameterSettingsFile.h"

#include "app/core/Settings.h"
#include "platform/base/IniProfile.h"

#include <QFile>
#include <QFileInfo>

namespace lumaro::device {
namespace {

constexpr qint64 kMaxFileBytes = 64 * 1024;
// The longest value the profile functions read whole; a longer line cannot be one of
// this file's.
constexpr qsizetype kMaxLineBytes = 499;

bool looksLikeSettingsText(const QByteArray &bytes)
{
    qsizetype lineLength = 0;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '\n' || byte == '\r') {
            lineLength = 0;
            continue;
        }
        if ((byte < 0x20 && byte != '\t') || byte == 0x7F)
            return false;
        if (++lineLength > kMaxLineBytes)
            return false;
    }
    return true;
}

}  // namespace

QString ExportFileName(const QString &chosen)
{
    return chosen.endsWith(QStringLiteral(".txt"), Qt::CaseInsensitive) ? chosen : chosen + QStringLiteral(".txt");
}

QString ImportFileName(const QString &chosen)
{
    return QFileInfo(chosen).fileName().contains(u'.') ? chosen : chosen + QStringLiteral(".txt");
}

bool WriteParameterSettings(const QString &file, const ParameterTexts &texts, const QDateTime &savedAt)
{
    std::vector<platform::ProfileWrite> writes;
    for (const SettingsKey &entry : kSettingsKeys)
        writes.push_back({kSettingsSection, QString::fromUtf16(entry.key), textOf(texts, entry.field)});
    writes.push_back({kSettingsSection, kSavedDateKey,
                      savedAt.date().toString(QStringLiteral("yyyy/M/d")) + QStringLiteral("    ")
                          + savedAt.time().toString(QStringLiteral("H:mm:ss"))});
    // The profile writer replaces the file through the folder it checked: a link planted
    // by another user in a shared folder, on the way or at the file, is not followed.
    return platform::writeProfileStrings(file, writes);
}

std::optional<ParameterTexts> ReadParameterSettings(const QString &file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly) || in.size() > kMaxFileBytes)
        return std::nullopt;
    if (!looksLikeSettingsText(in.read(kMaxFileBytes)))
        return std::nullopt;
    in.close();
    ParameterTexts texts;
    for (const SettingsKey &entry : kSettingsKeys)
        textOf(texts, entry.field) = core::GetIniStringFromFile(kSettingsSection, QString::fromUtf16(entry.key), file);
    return texts;
}

}  // namespace lumaro::device
