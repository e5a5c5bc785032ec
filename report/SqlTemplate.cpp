#include "report/SqlTemplate.h"

#include "report/ReportError.h"
#include "report/SqlOperands.h"

#include <algorithm>
#include <functional>
#include <optional>

namespace lumaro::report {
namespace {

// A prefix letter before a quote and a "$" inside a name belong to the word before them,
// not to a literal.
bool wordBefore(QStringView sql, qsizetype i)
{
    return i > 0 && isSqlWordChar(sql.at(i - 1));
}

// The end (one past) of a quoted piece whose closing character is written twice inside it;
// a backslash escapes the next character when the piece has backslash escapes. nullopt when
// the piece is not closed.
std::optional<qsizetype> quotedEnd(QStringView sql, qsizetype from, QChar close, bool backslashEscapes)
{
    qsizetype i = from;
    while (i < sql.size()) {
        const QChar c = sql.at(i);
        if (backslashEscapes && c == u'\\') {
            i += 2;
        } else if (c == close) {
            if (i + 1 < sql.size() && sql.at(i + 1) == close)
                i += 2;
            else
                return i + 1;
        } else {
            ++i;
        }
    }
    return std::nullopt;
}

std::optional<qsizetype> blockCommentEnd(QStringView sql, qsizetype from)
{
    int depth = 1;
    qsizetype i = from;
    while (i < sql.size()) {
        if (sql.mid(i, 2) == u"/*") {
            ++depth;
            i += 2;
        } else if (sql.mid(i, 2) == u"*/") {
            i += 2;
            if (--depth == 0)
                return i;
        } else {
            ++i;
        }
    }
    return std::nullopt;
}

// A letter of a dollar tag as PostgreSQL reads it: an ASCII letter, "_", or any character
// above 0x7F (the server reads every byte above 0x7F as a letter); digits after the first.
bool isTagChar(QChar c, bool first)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || u == u'_' || u >= 0x80 ||
           (!first && u >= u'0' && u <= u'9');
}

// The $tag$ opening a dollar-quoted literal at i, or an empty text ($1 is a parameter).
QString dollarTag(QStringView sql, qsizetype i)
{
    if (sql.at(i) != u'$' || wordBefore(sql, i))
        return {};
    qsizetype j = i + 1;
    while (j < sql.size() && isTagChar(sql.at(j), j == i + 1))
        ++j;
    if (j < sql.size() && sql.at(j) == u'$')
        return sql.mid(i, j - i + 1).toString();
    return {};
}

struct LexOptions {
    BackslashReading backslashes = BackslashReading::Unknown;
    bool brackets = true;  // false: "[" read as PostgreSQL reads it, as code
};

QList<SqlPiece> lex(QStringView sql, LexOptions options);

// Whether PostgreSQL, which reads no bracketed names, is left inside a literal, name or
// comment at the closing "]" of the bracketed name [inside].
bool leavesPieceOpen(QStringView inside, BackslashReading backslashes)
{
    const QList<SqlPiece> pieces = lex(inside, {backslashes, false});
    return !pieces.isEmpty() && !pieces.last().closed;
}

// The piece starting at i, or nullopt when i is ordinary code.
std::optional<SqlPiece> pieceAt(QStringView sql, qsizetype i, LexOptions options)
{
    const QChar c = sql.at(i);
    const QStringView two = sql.mid(i, 2);
    const auto piece = [&](SqlPieceKind kind, std::optional<qsizetype> end) {
        return SqlPiece{kind, i, end.value_or(sql.size()) - i, {}, end.has_value(), false};
    };
    if (two == u"--") {
        // PostgreSQL ends a line comment at a carriage return as well as at a line feed.
        qsizetype eol = i + 2;
        while (eol < sql.size() && sql.at(eol) != u'\n' && sql.at(eol) != u'\r')
            ++eol;
        return piece(SqlPieceKind::LineComment, eol < sql.size() ? std::optional(eol) : std::nullopt);
    }
    if (two == u"/*")
        return piece(SqlPieceKind::BlockComment, blockCommentEnd(sql, i + 2));
    if ((c == u'E' || c == u'e') && i + 1 < sql.size() && sql.at(i + 1) == u'\'' && !wordBefore(sql, i))
        return piece(SqlPieceKind::EscapeLiteral, quotedEnd(sql, i + 2, u'\'', true));
    if (c == u'\'') {
        SqlPiece p = piece(SqlPieceKind::Literal,
                           quotedEnd(sql, i + 1, u'\'', options.backslashes == BackslashReading::Escape));
        // Read with plain backslashes, a literal holding one may end elsewhere for the server.
        p.readingsPart = options.backslashes == BackslashReading::Unknown && sql.mid(i, p.length).contains(u'\\');
        return p;
    }
    if (c == u'"')
        return piece(SqlPieceKind::QuotedName, quotedEnd(sql, i + 1, u'"', false));
    if (c == u'[' && options.brackets) {
        SqlPiece p = piece(SqlPieceKind::BracketName, quotedEnd(sql, i + 1, u']', false));
        const qsizetype insideLength = p.length - 1 - (p.closed ? 1 : 0);
        p.readingsPart = p.closed && leavesPieceOpen(sql.mid(i + 1, insideLength), options.backslashes);
        return p;
    }
    if (c == u'$') {
        const QString tag = dollarTag(sql, i);
        if (tag.isEmpty())
            return std::nullopt;
        const qsizetype close = sql.indexOf(tag, i + tag.size());
        SqlPiece p = piece(SqlPieceKind::DollarLiteral, close < 0 ? std::nullopt : std::optional(close + tag.size()));
        p.delimiter = tag;
        return p;
    }
    return std::nullopt;
}

QList<SqlPiece> lex(QStringView sql, LexOptions options)
{
    QList<SqlPiece> pieces;
    qsizetype codeStart = 0;
    qsizetype i = 0;
    while (i < sql.size()) {
        const std::optional<SqlPiece> piece = pieceAt(sql, i, options);
        if (!piece) {
            ++i;
            continue;
        }
        if (i > codeStart)
            pieces.append({SqlPieceKind::Code, codeStart, i - codeStart, {}, true, false});
        pieces.append(*piece);
        i = piece->start + piece->length;
        codeStart = i;
    }
    if (sql.size() > codeStart)
        pieces.append({SqlPieceKind::Code, codeStart, sql.size() - codeStart, {}, true, false});
    return pieces;
}

// --- plain lists ---

bool isNameCodePoint(char32_t c)
{
    return QChar::isLetter(c) || QChar::isDigit(c) || c == U'_' || c == U'.';
}

// One item of a plain list: a single-quoted string without a backslash, or a name (which
// covers numbers) with an optional ASC or DESC after blanks.
bool isPlainItem(QStringView item)
{
    if (item.isEmpty())
        return false;
    if (item.startsWith(u'\'')) {
        if (item.size() < 2 || !item.endsWith(u'\'') || item.contains(u'\\'))
            return false;
        // Inside, a quote only as a doubled pair.
        const QStringView body = item.mid(1, item.size() - 2);
        for (qsizetype i = 0; i < body.size(); ++i) {
            if (body.at(i) != u'\'')
                continue;
            if (i + 1 >= body.size() || body.at(i + 1) != u'\'')
                return false;
            ++i;
        }
        return true;
    }
    const QList<QStringView> words = item.split(u' ', Qt::SkipEmptyParts);
    if (words.isEmpty() || words.size() > 2)
        return false;
    if (words.size() == 2 && words.at(1).compare(u"ASC", Qt::CaseInsensitive) != 0 &&
        words.at(1).compare(u"DESC", Qt::CaseInsensitive) != 0)
        return false;
    for (const char32_t c : words.at(0).toUcs4())
        if (!isNameCodePoint(c))
            return false;
    return true;
}

// A plain item that names nothing: a quoted text or a decimal number.
bool isDataItem(QStringView item)
{
    if (item.startsWith(u'\''))
        return true;
    qsizetype digits = 0, dots = 0;
    for (const QChar c : item) {
        if (c >= u'0' && c <= u'9')
            ++digits;
        else if (c == u'.')
            ++dots;
        else
            return false;
    }
    return digits > 0 && dots <= 1;
}

// The items of a plain list, trimmed; nullopt when the value is none.
std::optional<QStringList> plainItems(QStringView value)
{
    if (value.trimmed().isEmpty())
        return std::nullopt;
    // Commas inside a quoted item belong to it: split only outside quotes.
    QList<QStringView> items;
    bool quoted = false;
    qsizetype start = 0;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value.at(i) == u'\'')
            quoted = !quoted;
        else if (value.at(i) == u',' && !quoted) {
            items.append(value.mid(start, i - start));
            start = i + 1;
        }
    }
    items.append(value.mid(start));
    QStringList plain;
    for (QStringView item : items) {
        // Blanks and tabs around an item; a line break is no part of a plain list.
        if (item.contains(u'\n') || item.contains(u'\r'))
            return std::nullopt;
        const QString spaced = item.toString().replace(u'\t', u' ').trimmed();
        if (!isPlainItem(spaced))
            return std::nullopt;
        plain.append(spaced);
    }
    return plain;
}

// Whether a value is a name with blanks in it, as a bracketed name may hold.
bool isBracketName(QStringView value)
{
    if (value.trimmed().isEmpty())
        return false;
    for (const char32_t c : value.toUcs4())
        if (!QChar::isLetter(c) && !QChar::isDigit(c) && c != U'_' && c != U' ')
            return false;
    return true;
}

// --- substitution ---

int placeholderAt(QStringView text, qsizetype i)
{
    const QStringView three = text.mid(i, 3);
    if (three == u"{1}")
        return 1;
    if (three == u"{2}")
        return 2;
    return 0;
}

// A bare value that is bound: a number goes as a number, as the statement would read it.
QVariant boundValue(const QString &value)
{
    bool ok = false;
    const QString t = value.trimmed();
    const qlonglong whole = t.toLongLong(&ok);
    if (ok)
        return whole;
    const double real = t.toDouble(&ok);
    if (ok)
        return real;
    return value;
}

[[noreturn]] void refuse(const QString &why)
{
    throw ReportError(5, why);
}

class Binder {
public:
    Binder(const QString &value1, const QString &value2) : m_values{value1, value2} {}

    // A bare placeholder: a plain list goes in as SQL text, where it is compared only when
    // it names nothing; any other value is bound.
    void code(QStringView text, qsizetype offset, const QSet<qsizetype> &compared)
    {
        forEachPlaceholder(text, [&](int n, qsizetype at) {
            const QString &v = value(n);
            const std::optional<QStringList> items = plainItems(v);
            const bool asText = items && (!compared.contains(offset + at) ||
                                          std::all_of(items->cbegin(), items->cend(),
                                                      [](const QString &item) { return isDataItem(item); }));
            if (asText)
                return v;
            out.params.append(boundValue(v));
            return QStringLiteral("?");
        });
    }

    // The text of a quoted piece with every placeholder replaced by its escaped value.
    QString substituted(QStringView text, const std::function<QString(const QString &)> &escape)
    {
        QString result;
        forEachPlaceholder(text, [&](int n, qsizetype) { return escape(value(n)); }, &result);
        return result;
    }

    bool hasPlaceholder(QStringView text) const
    {
        for (qsizetype i = 0; i < text.size(); ++i)
            if (placeholderAt(text, i))
                return true;
        return false;
    }

    void append(QStringView text) { out.sql += text; }
    const QString &value(int n) const { return m_values[n - 1]; }

    BoundStatement out;

private:
    template <typename F>
    void forEachPlaceholder(QStringView text, F &&replacement, QString *target = nullptr)
    {
        QString &to = target ? *target : out.sql;
        qsizetype i = 0;
        while (i < text.size()) {
            if (const int n = placeholderAt(text, i)) {
                to += replacement(n, i);
                i += 3;
            } else {
                to += text.at(i++);
            }
        }
    }

    QString m_values[2];
};

QString doubled(QString value, QChar c)
{
    return value.replace(c, QString(2, c));
}

QString escapedWithBackslashes(const QString &v)
{
    return doubled(doubled(v, u'\\'), u'\'');
}

}  // namespace

bool isSqlWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$' || c.unicode() >= 0x80;
}

QList<SqlPiece> lexSql(QStringView sql, BackslashReading backslashes)
{
    return lex(sql, {backslashes, true});
}

bool isPlainList(QStringView value)
{
    return plainItems(value).has_value();
}

BoundStatement bindPlaceholders(const QString &sql, const QString &value1, const QString &value2,
                                BackslashReading backslashes)
{
    Binder b(value1, value2);
    const QStringView all(sql);
    const QList<SqlPiece> pieces = lexSql(all, backslashes);
    const QSet<qsizetype> compared = comparedPlaceholders(all, pieces);
    bool readingsParted = false;
    qsizetype partedAt = 0;
    for (const SqlPiece &p : pieces) {
        const QStringView text = all.mid(p.start, p.length);
        const bool comment = p.kind == SqlPieceKind::LineComment || p.kind == SqlPieceKind::BlockComment;
        // Past a piece that the servers end at different places, the same text may be code
        // to one and a literal or comment to the other: no value can be placed safely.
        if (readingsParted && !comment && b.hasPlaceholder(text))
            refuse(QStringLiteral("A value cannot be placed here: the database servers read the statement "
                                  "differently from \"%1\" on")
                       .arg(all.mid(partedAt).left(40)));
        switch (p.kind) {
        case SqlPieceKind::Code:
            b.code(text, p.start, compared);
            break;
        case SqlPieceKind::LineComment:
        case SqlPieceKind::BlockComment:
            b.append(text);
            break;
        case SqlPieceKind::Literal: {
            const int whole = text.size() == 5 && text.endsWith(u'\'') ? placeholderAt(text, 1) : 0;
            if (whole && !wordBefore(all, p.start)) {
                b.append(u"?");
                b.out.params.append(b.value(whole));
            } else {
                b.append(b.substituted(text, [backslashes](const QString &v) {
                    if (backslashes == BackslashReading::Escape)
                        return escapedWithBackslashes(v);
                    // A backslash that the server may read as an escape would take the
                    // doubled quote after it apart.
                    if (backslashes == BackslashReading::Unknown && v.contains(u'\\'))
                        refuse(QStringLiteral("The value \"%1\" holds a backslash, which the database server may "
                                              "read as an escape inside the literal it is written into")
                                   .arg(v));
                    return doubled(v, u'\'');
                }));
            }
            break;
        }
        case SqlPieceKind::EscapeLiteral:
            b.append(b.substituted(text, escapedWithBackslashes));
            break;
        case SqlPieceKind::QuotedName:
            b.append(b.substituted(text, [](const QString &v) { return doubled(v, u'"'); }));
            break;
        case SqlPieceKind::BracketName:
            // PostgreSQL reads an array or a subscript here, and what is inside may be a
            // literal or code to it: only a value that is plain in every reading may stand.
            b.append(b.substituted(text, [](const QString &v) {
                if (!isBracketName(v))
                    refuse(QStringLiteral("The value \"%1\" cannot stand inside [...]: only letters, digits, \"_\" "
                                          "and blanks may")
                               .arg(v));
                return v;
            }));
            break;
        case SqlPieceKind::DollarLiteral: {
            const QString &tag = p.delimiter;
            const bool closed = p.closed;
            const QStringView body = text.mid(tag.size(), text.size() - tag.size() - (closed ? tag.size() : 0));
            const QString filled = b.substituted(body, [](const QString &v) { return v; });
            // The literal must end where the template ends it, at the first tag after the opening one.
            if (closed ? (filled + tag).indexOf(tag) != filled.size() : filled.contains(tag))
                refuse(QStringLiteral("A value would close the literal %1 it is written into").arg(tag));
            b.append(tag);
            b.append(filled);
            if (closed)
                b.append(tag);
            break;
        }
        }
        if (p.readingsPart && !readingsParted) {
            readingsParted = true;
            partedAt = p.start;
        }
    }
    return b.out;
}

}  // namespace lumaro::report
