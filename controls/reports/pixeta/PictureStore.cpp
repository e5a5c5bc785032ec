#include "controls/reports/pixeta/PictureStore.h"

#include "controls/reports/common/PictureNaming.h"
#include "controls/reports/pixeta/StripRules.h"
#include "platform/base/GuardedPlace.h"
#include "platform/base/LinkGuard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMultiHash>
#include <QSet>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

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

// The file a name leads to, whatever other name leads to it too.
std::optional<platform::FileIdentity> fileIdOf(const QString &path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return platform::identityOf(st);
}

std::function<void(const QString &)> &copyWrittenHook()
{
    static std::function<void(const QString &)> hook;
    return hook;
}

// The length of the run of ASCII digits at the start of the text.
qsizetype digitsAt(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isDigit() && text[i].unicode() < 128)
        ++i;
    return i;
}

// Whether a name listed for a key of `keyLength` characters can also be read as a stored
// picture of a longer key: some apostrophe after the key's own is followed by an index and
// an apostrophe. The apostrophe may be one the key's own reading uses too: a'1'0'x.jpg is
// picture 1 of a (source 0'x.jpg) and picture 0 of a'1; a'1'b'0'x.jpg is picture 0 of
// a'1'b; k'0'scan'2'.jpg is picture 2 of k'0'scan.
bool readsAsLongerKeysPicture(QStringView name, qsizetype keyLength)
{
    for (qsizetype at = name.indexOf(u'\'', keyLength + 1); at >= 0; at = name.indexOf(u'\'', at + 1)) {
        const qsizetype digits = digitsAt(name.mid(at + 1));
        if (digits > 0 && at + 1 + digits < name.size() && name[at + 1 + digits] == u'\'')
            return true;
    }
    return false;
}

// Names as the system the stored names come from compares them, letter case ignored.
QString foldedName(const QString &path)
{
    return QFileInfo(path).fileName().toCaseFolded();
}

// Copies a file to the target through a new file beside it, so a reader never sees half
// a picture and an earlier file of that name is replaced in one step. The copy is put in
// the folder the link rule reached, never through a link another user planted on the way.
std::optional<QString> copyInto(const QString &source, const QString &target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return QStringLiteral("无法读取文件 %1：%2").arg(source, in.errorString());
    const QByteArray bytes = in.readAll();
    if (in.error() != QFileDevice::NoError)
        return QStringLiteral("无法复制文件 %1 到 %2").arg(source, target);
    const platform::GuardedReplace written = platform::replaceGuarded(target, bytes);
    if (written.refusal)
        return *written.refusal;
    if (!written.written)
        return QStringLiteral("无法写入图片文件 %1：%2").arg(target, written.error);
    return std::nullopt;
}

// Removes a file of the key through the guarded layer. In a shared folder another user's
// file is theirs, also for root: it stays, and its message is noted for the save's report
// while the save goes on with the user's own files. Any other failure ends the save.
// A file already gone is no failure.
std::optional<QString> removeStored(const QString &path, QStringList &left)
{
    const platform::GuardedRemove removed = platform::removeGuarded(path);
    if (removed.removed || removed.error == ENOENT)
        return std::nullopt;
    if (removed.refusal) {
        left << *removed.refusal;
        return std::nullopt;
    }
    return QStringLiteral("无法删除文件 %1：%2").arg(path, QString::fromLocal8Bit(::strerror(removed.error)));
}

// What the save reports: the files it left, then what stopped it.
std::optional<QString> saveReport(QStringList left, const std::optional<QString> &failure)
{
    if (failure)
        left << *failure;
    return left.isEmpty() ? std::nullopt : std::optional<QString>(left.join(u'\n'));
}

}  // namespace

QStringList storedKeyFiles(const QString &folder, const QString &key)
{
    QStringList paths;
    for (const QString &name : keyPictures(folder, key))
        paths << QDir(folder).filePath(name);
    return paths;
}

bool liesInFolder(const QString &path, const QString &folder)
{
    if (path.isEmpty() || folder.isEmpty())
        return false;
    return fileIdentity(QFileInfo(path).absolutePath()) == fileIdentity(folder);
}

void setPictureCopyHook(std::function<void(const QString &copy)> hook)
{
    copyWrittenHook() = std::move(hook);
}

SaveOutcome storePictures(const QString &folder, const QString &key, const QStringList &slotPaths)
{
    SaveOutcome outcome{slotPaths, std::nullopt};
    QStringList left;  // the other users' files the save leaves, by their messages
    const QStringList listed = storedKeyFiles(folder, key);

    // What the slots hold, as files and by name in any letter case: a slot that names
    // ABC'0'x.jpg holds abc'0'x.jpg too, as both name one file where the names come from.
    QSet<QString> held;
    QSet<QString> heldNames;
    const auto hold = [&](const QString &path) {
        held.insert(fileIdentity(path));
        heldNames.insert(foldedName(path));
    };
    for (const QString &path : slotPaths) {
        if (liesInFolder(path, folder))
            hold(path);
    }
    // The names in the folder by their letter-case-free form. Where the stored names come
    // from, a name and its spelling in another letter case are one name: a new picture
    // replaces such a twin that is a file of the key and that no slot holds, as it
    // replaces a file of its very name. A twin that a slot holds, or that is no file of
    // the key (a folder, say), keeps its name, and the new picture takes the next free index.
    QMultiHash<QString, QString> present;
    for (const QString &name : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        present.insert(name.toCaseFolded(), name);
    QSet<QString> keyFileNames;
    for (const QString &file : listed)
        keyFileNames.insert(QFileInfo(file).fileName());
    const auto twinsOf = [&](const QString &target) {
        const QString name = QFileInfo(target).fileName();
        QStringList twins;
        for (const QString &other : present.values(name.toCaseFolded()))
            if (other != name)
                twins << other;
        return twins;
    };
    const auto taken = [&](const QString &target) {
        const QString name = QFileInfo(target).fileName();
        if (held.contains(fileIdentity(target)) || heldNames.contains(name.toCaseFolded()))
            return true;
        for (const QString &twin : twinsOf(target))
            if (!keyFileNames.contains(twin) || held.contains(fileIdentity(QDir(folder).filePath(twin))))
                return true;
        return false;
    };

    for (qsizetype i = 0; i < outcome.paths.size(); ++i) {
        const QString source = outcome.paths[i];
        if (source.isEmpty() || liesInFolder(source, folder))
            continue;
        QString target;
        for (qint64 index = i;; ++index) {
            target = QDir(folder).filePath(storedPictureName(key, int(index), source));
            if (!taken(target))
                break;
        }
        if (auto failure = copyInto(source, target)) {
            outcome.error = saveReport(left, failure);
            return outcome;
        }
        outcome.paths[i] = target;
        if (copyWrittenHook())
            copyWrittenHook()(target);
        // The copy replaced the twin, as where both spellings name one file: the old
        // spelling goes with it. Where the folder ignores letter case (vfat, exFAT, a
        // Windows share) the twin's name leads to the copy itself, which stays.
        const std::optional<platform::FileIdentity> copy = fileIdOf(target);
        for (const QString &twin : twinsOf(target)) {
            const QString twinPath = QDir(folder).filePath(twin);
            if (copy && fileIdOf(twinPath) == copy) {
                present.remove(foldedName(target), twin);
                continue;
            }
            if (auto failure = removeStored(twinPath, left)) {
                outcome.error = saveReport(left, failure);
                return outcome;
            }
            present.remove(foldedName(target), twin);
        }
        hold(target);
        present.insert(foldedName(target), QFileInfo(target).fileName());
    }

    const qsizetype keyLength = ReplaceBadFileChars(key).size();
    for (const QString &file : listed) {
        // A file the strip never shows (neither picture nor workbook) is no slot's to lose.
        if (held.contains(fileIdentity(file)) || heldNames.contains(foldedName(file)) || slotKind(file) == SlotKind::Other)
            continue;
        // Listed for this key, but perhaps a picture of a longer key: keeping a stray file
        // is better than losing another record's picture.
        if (readsAsLongerKeysPicture(QFileInfo(file).fileName(), keyLength))
            continue;
        if (auto failure = removeStored(file, left)) {
            outcome.error = saveReport(left, failure);
            return outcome;
        }
    }
    outcome.error = saveReport(left, std::nullopt);
    return outcome;
}

}  // namespace lumaro::reports
