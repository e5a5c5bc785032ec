#include "controls/reports/pixeta/PictureStore.h"

#include "controls/reports/common/PictureNaming.h"
#include "controls/reports/pixeta/StripRules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryFile>
#include <cstdio>

namespace lumaro::reports {
namespace {

// The name of a file as the file system knows it, so two spellings of one file compare
// equal; a file that does not exist keeps its cleaned absolute path.
QString fileIdentity(const QString &path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

// The length of the run of ASCII digits at the start of the text.
qsizetype digitsAt(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isDigit() && text[i].unicode() < 128)
        ++i;
    return i;
}

// Whether the text holds an index between apostrophes ('12'), as a stored name does
// after its key.
bool holdsIndex(QStringView text)
{
    for (qsizetype at = text.indexOf(u'\''); at >= 0; at = text.indexOf(u'\'', at + 1)) {
        const qsizetype digits = digitsAt(text.mid(at + 1));
        if (digits > 0 && at + 1 + digits < text.size() && text[at + 1 + digits] == u'\'')
            return true;
    }
    return false;
}

// The rest of a name after the key and its apostrophe is that key's stored picture when it
// is an index and an apostrophe followed by a source name that holds no index of its own.
// Otherwise (a'1'b'0'x.jpg seen from key a) the name is, or may be, the picture of a
// longer key (a'1'b) and is not this key's to delete.
bool isStoredName(QStringView rest)
{
    const qsizetype digits = digitsAt(rest);
    if (digits == 0 || digits >= rest.size() || rest[digits] != u'\'')
        return false;
    return !holdsIndex(rest.mid(digits + 1));
}

// Copies a file to the target through a temporary file beside it, so a reader never
// sees half a picture and an earlier file of that name is replaced in one step.
std::optional<QString> copyInto(const QString &source, const QString &target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return QStringLiteral("无法读取文件 %1：%2").arg(source, in.errorString());
    QTemporaryFile out(QFileInfo(target).absolutePath() + QStringLiteral("/.pixeta-XXXXXX"));
    if (!out.open())
        return QStringLiteral("无法写入图片文件夹 %1：%2").arg(QFileInfo(target).absolutePath(), out.errorString());
    char buffer[1 << 16];
    for (qint64 n; (n = in.read(buffer, sizeof buffer)) != 0;) {
        if (n < 0 || out.write(buffer, n) != n)
            return QStringLiteral("无法复制文件 %1 到 %2").arg(source, target);
    }
    if (!out.flush() || ::rename(QFile::encodeName(out.fileName()).constData(), QFile::encodeName(target).constData()) != 0)
        return QStringLiteral("无法复制文件 %1 到 %2").arg(source, target);
    out.setAutoRemove(false);
    return std::nullopt;
}

}  // namespace

QStringList storedKeyFiles(const QString &folder, const QString &key)
{
    const qsizetype prefix = ReplaceBadFileChars(key).size() + 1;
    QStringList paths;
    for (const QString &name : keyPictures(folder, key)) {
        if (isStoredName(QStringView(name).mid(prefix)))
            paths << QDir(folder).filePath(name);
    }
    return paths;
}

bool liesInFolder(const QString &path, const QString &folder)
{
    if (path.isEmpty() || folder.isEmpty())
        return false;
    return fileIdentity(QFileInfo(path).absolutePath()) == fileIdentity(folder);
}

SaveOutcome storePictures(const QString &folder, const QString &key, const QStringList &slotPaths)
{
    SaveOutcome outcome{slotPaths, std::nullopt};
    const QStringList listed = storedKeyFiles(folder, key);

    QSet<QString> held;
    for (const QString &path : slotPaths) {
        if (liesInFolder(path, folder))
            held.insert(fileIdentity(path));
    }

    for (qsizetype i = 0; i < outcome.paths.size(); ++i) {
        const QString source = outcome.paths[i];
        if (source.isEmpty() || liesInFolder(source, folder))
            continue;
        QString target;
        for (qint64 index = i;; ++index) {
            target = QDir(folder).filePath(storedPictureName(key, int(index), source));
            if (!held.contains(fileIdentity(target)))
                break;
        }
        if (auto failure = copyInto(source, target)) {
            outcome.error = failure;
            return outcome;
        }
        outcome.paths[i] = target;
        held.insert(fileIdentity(target));
    }

    for (const QString &file : listed) {
        // A file the strip never shows (neither picture nor workbook) is no slot's to lose.
        if (held.contains(fileIdentity(file)) || slotKind(file) == SlotKind::Other)
            continue;
        QFile f(file);
        if (!f.remove() && f.exists()) {
            outcome.error = QStringLiteral("无法删除文件 %1：%2").arg(file, f.errorString());
            return outcome;
        }
    }
    return outcome;
}

}  // namespace lumaro::reports
