/*
 * Keeps an INI-style profile as lines, each holding its raw bytes, its own line break and its
 * decoded text, so bytes() gives back untouched lines byte for byte. parse splits and decodes the
 * lines, and buildIndex maps case-folded section and key names to line numbers, which value and
 * keys read. apply builds a new line list: it writes over key lines in place, inserts new keys
 * after a section's insertAfter line and adds new sections at the end. The document is replaced
 * only when every write succeeds.
 */
#include "platform/base/ProfileDocument.h"

#include <QStringDecoder>
#include <algorithm>
#include <map>

namespace lumaro::platform {
namespace {

// Only the text between '[' and the first ']' counts: "[ Main ] ; x" gives "Main", and "[Main" is
// no section.
std::optional<QString> sectionName(const QString &trimmed)
{
    if (!trimmed.startsWith(QLatin1Char('[')))
        return std::nullopt;
    const qsizetype close = trimmed.indexOf(QLatin1Char(']'));
    if (close < 0)
        return std::nullopt;
    return trimmed.mid(1, close - 1).trimmed();
}

struct KeyValue {
    QString key;
    QString value;
};

std::optional<KeyValue> keyValue(const QString &trimmed)
{
    if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char(';')))
        return std::nullopt;
    // The key ends at the first '=', so "a=b=c" has key "a" and value "b=c".
    const qsizetype eq = trimmed.indexOf(QLatin1Char('='));
    if (eq < 0)
        return std::nullopt;
    return KeyValue{trimmed.left(eq).trimmed(), trimmed.mid(eq + 1).trimmed()};
}

QString fold(const QString &name)
{
    return name.trimmed().toCaseFolded();
}

QString unquote(const QString &value)
{
    if (value.size() >= 2) {
        const QChar first = value.front();
        // Only a pair of the same quote is stripped: 'x' gives x, but a value opening with a
        // double quote and closing with a single one is kept as it is.
        if ((first == QLatin1Char('"') || first == QLatin1Char('\'')) && value.back() == first)
            return value.mid(1, value.size() - 2);
    }
    return value;
}

bool breaksFile(const QString &text)
{
    // A CR or LF in a written name or value would start a new line when the file is read again.
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r')) || text.contains(QChar(0));
}

bool badSection(const QString &s)
{
    return s.isEmpty() || breaksFile(s) || s.contains(QLatin1Char(']'));
}

bool badKey(const QString &k)
{
    // A key holding '=' would split elsewhere on reading, and one starting with '[' or ';' would
    // read as a section header or a comment.
    return k.isEmpty() || breaksFile(k) || k.contains(QLatin1Char('=')) || k.startsWith(QLatin1Char('['))
        || k.startsWith(QLatin1Char(';'));
}

bool allAscii(const QByteArray &bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

ProfileDocument ProfileDocument::parse(const QByteArray &bytes)
{
    ProfileDocument doc;
    doc.encoding_ = guessEncoding(bytes);
    // GBK has no double-byte character whose second byte is a line break, so each line
    // decodes on its own as it would within the whole text.
    QStringDecoder gbk("GBK", QStringDecoder::Flag::Stateless);
    const auto decode = [&](const QByteArray &raw, bool first) {
        if (doc.encoding_ == TextEncoding::Utf8)
            return first ? decodeAs(raw, TextEncoding::Utf8) : QString::fromUtf8(raw);
        // Without a GBK codec the bytes are read as Latin-1, one character per byte.
        return gbk.isValid() ? QString(gbk.decode(raw)) : QString::fromLatin1(raw);
    };
    bool breakSeen = false;
    qsizetype start = 0;
    const qsizetype n = bytes.size();
    while (start < n) {
        qsizetype i = start;
        while (i < n && bytes[i] != '\n' && bytes[i] != '\r')
            ++i;
        Line line;
        line.raw = bytes.mid(start, i - start);
        if (i < n)
            line.end = (bytes[i] == '\r' && i + 1 < n && bytes[i + 1] == '\n') ? QByteArray("\r\n") : bytes.mid(i, 1);
        // New lines end as the file's lines do, but never in a lone CR: an empty line of
        // a lone LF after it would then read as one CR LF and vanish.
        if (!breakSeen && !line.end.isEmpty()) {
            doc.lineBreak_ = line.end == "\r" ? QByteArray("\r\n") : line.end;
            breakSeen = true;
        }
        line.text = decode(line.raw, doc.lines_.empty());
        // For "a\r\nb" the first line ends at 1, start moves to 3, and "b" is read with an empty
        // end. A file ending in a break gets no empty line after it.
        start = i + line.end.size();
        doc.lines_.push_back(std::move(line));
    }
    doc.buildIndex();
    return doc;
}

// Later headers with the same folded name add to the first one's entry, and a repeated key keeps
// its first line, which is the one value() reads.
void ProfileDocument::buildIndex()
{
    sections_.clear();
    SectionIndex *current = nullptr;
    bool firstOfName = false;
    for (int i = 0; i < int(lines_.size()); ++i) {
        const QString t = lines_[i].text.trimmed();
        if (auto name = sectionName(t)) {
            const QString folded = fold(*name);
            firstOfName = !sections_.contains(folded);
            current = &sections_[folded];
            if (firstOfName)
                current->insertAfter = i;
            continue;
        }
        if (!current)
            continue;
        // insertAfter follows the last non-empty line (comments included) of the section's first
        // block, so new keys go before its trailing blank lines.
        if (firstOfName && !t.isEmpty())
            current->insertAfter = i;
        if (auto kv = keyValue(t)) {
            const QString folded = fold(kv->key);
            if (!current->keyLines.contains(folded)) {
                current->keyLines.insert(folded, i);
                current->keyOrder << kv->key;
            }
        }
    }
}

std::optional<QString> ProfileDocument::value(const QString &section, const QString &key) const
{
    const auto s = sections_.constFind(fold(section));
    if (s == sections_.cend())
        return std::nullopt;
    const auto k = s->keyLines.constFind(fold(key));
    if (k == s->keyLines.cend())
        return std::nullopt;
    // A line is indexed only when keyValue found a key on it, so this dereference always has a
    // value.
    return unquote(keyValue(lines_[*k].text.trimmed())->value);
}

QStringList ProfileDocument::keys(const QString &section) const
{
    return sections_.value(fold(section)).keyOrder;
}

std::optional<ProfileDocument::Line> ProfileDocument::makeLine(const QString &text) const
{
    auto raw = encodeExactly(text, encoding_);
    // When encodeExactly gives nothing, no line is made and apply refuses the whole set of writes.
    if (!raw)
        return std::nullopt;
    return Line{*raw, lineBreak_, text};
}

bool ProfileDocument::apply(const std::vector<ProfileWrite> &writes)
{
    struct Insert {
        std::vector<Line> lines;
        QHash<QString, std::size_t> at;  // folded key -> position in lines
        // A key written twice in one call keeps a single line at its first place, holding the last
        // value written.
        void put(const QString &foldedKey, Line line)
        {
            if (auto it = at.constFind(foldedKey); it != at.cend()) {
                lines[*it] = std::move(line);
                return;
            }
            at.insert(foldedKey, lines.size());
            lines.push_back(std::move(line));
        }
    };
    struct NewSection {
        Line header;
        Insert body;
    };

    // The writes work on copies, so a refusal at any point leaves this document unchanged.
    std::vector<Line> lines = lines_;
    std::map<int, Insert> inserts;  // by the line they follow
    std::vector<NewSection> added;
    QHash<QString, std::size_t> addedAt;

    for (const ProfileWrite &w : writes) {
        const QString s = w.section.trimmed();
        const QString k = w.key.trimmed();
        if (badSection(s) || badKey(k) || breaksFile(w.value))
            return false;
        const QString fs = fold(s);
        const QString fk = fold(k);
        if (const auto sec = sections_.constFind(fs); sec != sections_.cend()) {
            if (const auto kl = sec->keyLines.constFind(fk); kl != sec->keyLines.cend()) {
                // The replaced line keeps the key's spelling as found in the file, and its own
                // line break.
                const QString spelled = keyValue(lines_[*kl].text.trimmed())->key;
                auto line = makeLine(spelled + QLatin1Char('=') + w.value);
                if (!line)
                    return false;
                line->end = lines[*kl].end;
                lines[*kl] = std::move(*line);
                continue;
            }
            auto line = makeLine(k + QLatin1Char('=') + w.value);
            if (!line)
                return false;
            // Several new keys for one section follow its insertAfter line in the order they were
            // written.
            inserts[sec->insertAfter].put(fk, std::move(*line));
            continue;
        }
        auto line = makeLine(k + QLatin1Char('=') + w.value);
        if (!line)
            return false;
        if (!addedAt.contains(fs)) {
            auto header = makeLine(QLatin1Char('[') + s + QLatin1Char(']'));
            if (!header)
                return false;
            addedAt.insert(fs, added.size());
            added.push_back({std::move(*header), {}});
        }
        added[addedAt.value(fs)].body.put(fk, std::move(*line));
    }

    std::vector<Line> out;
    out.reserve(lines.size() + writes.size() + added.size());
    const auto push = [&](Line line) {
        // Only a last line without its line break changes to let another follow it.
        if (!out.empty() && out.back().end.isEmpty())
            out.back().end = lineBreak_;
        out.push_back(std::move(line));
    };
    for (int i = 0; i < int(lines.size()); ++i) {
        out.push_back(std::move(lines[i]));
        if (auto it = inserts.find(i); it != inserts.end())
            for (Line &line : it->second.lines)
                push(std::move(line));
    }
    for (NewSection &section : added) {
        push(std::move(section.header));
        for (Line &line : section.body.lines)
            push(std::move(line));
    }

    ProfileDocument next;
    next.lines_ = std::move(out);
    next.encoding_ = encoding_;
    next.lineBreak_ = lineBreak_;
    // The file must read back in the encoding it was written in; refuse a write that
    // would make the whole file look like the other one.
    const QByteArray written = next.bytes();
    // A result that is still wholly ASCII passes whatever encoding it is guessed to be.
    if (guessEncoding(written) != encoding_ && !allAscii(written))
        return false;
    // Line numbers shift after inserts, so the index is built again for the new lines.
    next.buildIndex();
    *this = std::move(next);
    return true;
}

QByteArray ProfileDocument::bytes() const
{
    // The sizes are summed first so the output is allocated only once.
    qsizetype size = 0;
    for (const Line &line : lines_)
        size += line.raw.size() + line.end.size();
    QByteArray out;
    out.reserve(size);
    for (const Line &line : lines_) {
        out += line.raw;
        out += line.end;
    }
    return out;
}

}  // namespace lumaro::platform
