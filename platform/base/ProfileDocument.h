#pragma once

#include "platform/base/AnsiText.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace lumaro::platform {

struct ProfileWrite {
    QString section;
    QString key;
    QString value;
};

// The parsed text of one private-profile (INI) file. Every line keeps its exact bytes,
// so a write changes the bytes of the lines it writes and of no other; the file keeps
// the encoding it was read in. Sections and keys match without regard to letter case
// and surrounding blanks; the first of two equal keys counts, also across two sections
// of one name; lines before the first section and lines starting with ';' hold no key.
class ProfileDocument {
public:
    static ProfileDocument parse(const QByteArray &bytes);

    // The key's value without surrounding blanks and without matching quotes.
    std::optional<QString> value(const QString &section, const QString &key) const;
    // The keys of the section in file order, each once, as spelled at its first line.
    QStringList keys(const QString &section) const;

    // Writes every key=value in order: a key's line is replaced (keeping the key's
    // spelling), a new key goes after the last line of its section, a new section at
    // the end. All or nothing: false, with the document unchanged, when a name would
    // break the file (empty, a line break or NUL, '=' in a key or a key starting with
    // '[' or ';', ']' in a section) or a text has no form in the file's encoding.
    bool apply(const std::vector<ProfileWrite> &writes);

    QByteArray bytes() const;
    TextEncoding encoding() const { return encoding_; }

private:
    struct Line {
        QByteArray raw;  // without the line break
        QByteArray end;  // "\r\n", "\n", "\r" or nothing (the last line)
        QString text;
    };
    struct SectionIndex {
        int insertAfter = -1;            // last non-blank line of the first section of the name
        QHash<QString, int> keyLines;    // folded key -> first line holding it
        QStringList keyOrder;
    };

    void buildIndex();
    std::optional<Line> makeLine(const QString &text) const;

    std::vector<Line> lines_;
    TextEncoding encoding_ = TextEncoding::Gbk;
    QByteArray lineBreak_ = "\r\n";
    QHash<QString, SectionIndex> sections_;  // folded section name -> index
};

}  // namespace lumaro::platform
