// The settings file reader and writer: any file, then a batch of writes; what was
// written reads back, and every key that was not written keeps its value.

#include "fuzz/FuzzInput.h"
#include "platform/base/ProfileDocument.h"

#include <QHash>
#include <QSet>
#include <algorithm>

using namespace lumaro;
using fuzz::check;

namespace {

QString unquoted(const QString &value)
{
    const QString v = value.trimmed();
    if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
        return v.mid(1, v.size() - 2);
    return v;
}

// The lines of a file with their line breaks.
std::vector<QByteArray> lines(const QByteArray &bytes)
{
    std::vector<QByteArray> out;
    qsizetype start = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n' || bytes[i] == '\r') {
            if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
            out.push_back(bytes.mid(start, i + 1 - start));
            start = i + 1;
        }
    }
    if (start < bytes.size())
        out.push_back(bytes.mid(start));
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::FuzzInput in(data, size);
    const QByteArray file = in.text(255) + in.text(255) + in.text(255);
    const platform::ProfileDocument before = platform::ProfileDocument::parse(file);
    check(before.bytes() == file, "parsing changed the file's bytes");

    std::vector<platform::ProfileWrite> writes;
    const int count = in.byte() % 5;
    for (int i = 0; i < count; ++i)
        writes.push_back({QString::fromUtf8(in.text(12)), QString::fromUtf8(in.text(12)), QString::fromUtf8(in.text(24))});
    // Names the writes touch, and a few taken from the file.
    QStringList sections{"COMS", "Main", "Maintenance Record"};
    for (const auto &w : writes)
        sections << w.section;

    platform::ProfileDocument after = before;
    if (!after.apply(writes)) {
        check(after.bytes() == file, "a refused write changed the document");
        return 0;
    }
    const platform::ProfileDocument reread = platform::ProfileDocument::parse(after.bytes());

    QHash<QString, QString> written;  // folded section + '\n' + folded key -> value
    for (const auto &w : writes)
        written.insert(w.section.trimmed().toCaseFolded() + u'\n' + w.key.trimmed().toCaseFolded(), w.value);
    for (const auto &w : writes) {
        const QString expected = unquoted(written.value(w.section.trimmed().toCaseFolded() + u'\n' + w.key.trimmed().toCaseFolded()));
        check(reread.value(w.section, w.key) == expected, "a written key does not read back");
    }
    for (const QString &section : sections) {
        for (const QString &key : before.keys(section)) {
            if (written.contains(section.trimmed().toCaseFolded() + u'\n' + key.trimmed().toCaseFolded()))
                continue;
            check(reread.value(section, key) == before.value(section, key), "a key that was not written changed");
        }
    }
    // Every line of the file that no write names keeps its exact bytes, in order (a last
    // line may gain its line break).
    QSet<QString> writtenKeys;
    for (const auto &w : writes)
        writtenKeys.insert(w.key.trimmed().toCaseFolded());
    const std::vector<QByteArray> outLines = lines(after.bytes());
    std::size_t j = 0;
    for (const QByteArray &line : lines(file)) {
        const QString text = QString::fromLatin1(line).trimmed();
        const qsizetype eq = text.indexOf(u'=');
        if (eq >= 0 && writtenKeys.contains(text.left(eq).trimmed().toCaseFolded()))
            continue;
        // A key compares in the file's encoding, not in Latin-1: any line holding '='
        // and a non-ASCII byte may be the one written.
        if (eq >= 0 && std::any_of(line.begin(), line.end(), [](char c) { return c & 0x80; }))
            continue;
        while (j < outLines.size() && outLines[j] != line && !(outLines[j].startsWith(line) && !line.endsWith('\n') && !line.endsWith('\r')))
            ++j;
        check(j < outLines.size(), "a line that no write names lost its bytes");
        ++j;
    }
    return 0;
}
