#include "controls/reports/common/PictureNaming.h"

#include <QDir>

namespace lumaro::reports {
namespace {

// The characters that cannot stand in a file name of the system the pictures come from,
// in the order they are replaced.
constexpr char16_t badFileChars[] = {u'\\', u'/', u':', u'*', u'?', u'"', u'<', u'>', u'|'};

// Bare names of the plain files of a folder, unsorted: the order the file system gives
// them, as the platform's wildcard listing does. Names beginning with a full stop are
// listed too: a key may begin with one, and its stored files must not vanish from view.
// An empty folder names no folder (not the working directory): nothing is found there.
QStringList listedFiles(const QString &folder)
{
    if (folder.isEmpty())
        return {};
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Unsorted);
}

// Letter case is ignored, as the system the stored names come from compares them: keys
// that differ only in case (ABC, abc) address the same pictures, so a record keyed ABC
// shows and reports the pictures saved under abc.
QStringList namesWithPrefix(const QString &folder, const QString &prefix, bool firstOnly)
{
    QStringList found;
    for (const QString &name : listedFiles(folder)) {
        if (!name.startsWith(prefix, Qt::CaseInsensitive))
            continue;
        found.append(name);
        if (firstOnly)
            break;
    }
    return found;
}

}  // namespace

QString ReplaceBadFileChars(QStringView key)
{
    QString cleaned = key.toString();
    for (char16_t bad : badFileChars)
        cleaned.replace(QChar(bad), QLatin1Char('%'));
    return cleaned;
}

QString sourceName(QStringView path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return path.mid(slash + 1).toString();
}

QString storedPictureName(QStringView key, int slot, QStringView sourcePath)
{
    return ReplaceBadFileChars(key) + u'\'' + QString::number(slot) + u'\'' + sourceName(sourcePath);
}

QString pictureCaption(QStringView fileName)
{
    return fileName.mid(fileName.lastIndexOf(u'\'') + 1).toString();
}

QStringList keyPictures(const QString &folder, QStringView key)
{
    return namesWithPrefix(folder, ReplaceBadFileChars(key) + u'\'', false);
}

std::optional<QString> findKeyPicture(const QString &folder, QStringView key, qint64 k)
{
    const QStringList found =
        namesWithPrefix(folder, ReplaceBadFileChars(key) + u'\'' + QString::number(k) + u'\'', true);
    if (found.isEmpty())
        return std::nullopt;
    return found.first();
}

}  // namespace lumaro::reports
