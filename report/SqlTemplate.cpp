#include "report/SqlTemplate.h"

#include "report/ReportError.h"

#include <functional>
#include <optional>

namespace lumaro::report {
namespace {

// A character that continues a name or keyword: a prefix letter before a quote and a "$"
// inside a name belong to the word, not to a literal.
bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$' || c.unicode() >= 0x80;
}

bool wordBefore(QStringView sql, qsizetype i)
{
    return i > 0 && isWordChar(sql.at(i - 1));
}

// The end (one past) of a quoted piece whose closing character is written twice inside it;
// a backslash escapes the next character when the piece has backslash escapes.
qsizetype quotedEnd(QStringView sql, qsizetype from, QChar close, bool backslashEscapes)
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
    return sql.size();
}

qsizetype blockCommentEnd(QStringView sql, qsizetype from)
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
    return sql.size();
}

// The $tag$ opening a dollar-quoted literal at i, or an empty text ($1 is a parameter).
QString dollarTag(QStringView sql, qsizetype i)
{
    if (sql.at(i) != u'$' || wordBefore(sql, i))
        return {};
    qsizetype j = i + 1;
    while (j < sql.size() && (sql.at(j).isLetter() || sql.at(j) == u'_' || (j > i + 1 && sql.at(j).isDigit())))
        ++j;
    if (j < sql.size() && sql.at(j) == u'$')
        return sql.mid(i, j - i + 1).toString();
    return {};
}

// The piece starting at i, or nullopt when i is ordinary code.
std::optional<SqlPiece> pieceAt(QStringView sql, qsizetype i)
{
    const QChar c = sql.at(i);
    const QStringView two = sql.mid(i, 2);
    const auto piece = [&](SqlPieceKind kind, qsizetype end) { return SqlPiece{kind, i, end - i, {}}; };
    if (two == u"--") {
        const qsizetype eol = sql.indexOf(u'\n', i);
        return piece(SqlPieceKind::LineComment, eol < 0 ? sql.size() : eol);
    }
    if (two == u"/*")
        return piece(SqlPieceKind::BlockComment, blockCommentEnd(sql, i + 2));
    if ((c == u'E' || c == u'e') && i + 1 < sql.size() && sql.at(i + 1) == u'\'' && !wordBefore(sql, i))
        return piece(SqlPieceKind::EscapeLiteral, quotedEnd(sql, i + 2, u'\'', true));
    if (c == u'\'')
        return piece(SqlPieceKind::Literal, quotedEnd(sql, i + 1, u'\'', false));
    if (c == u'"')
        return piece(SqlPieceKind::QuotedName, quotedEnd(sql, i + 1, u'"', false));
    if (c == u'[')
        return piece(SqlPieceKind::BracketName, quotedEnd(sql, i + 1, u']', false));
    if (c == u'$') {
        const QString tag = dollarTag(sql, i);
        if (tag.isEmpty())
            return std::nullopt;
        const qsizetype close = sql.indexOf(tag, i + tag.size());
        SqlPiece p = piece(SqlPieceKind::DollarLiteral, close < 0 ? sql.size() : close + tag.size());
        p.delimiter = tag;
        return p;
    }
    return std::nullopt;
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

class Binder {
public:
    Binder(const QString &value1, const QString &value2) : m_values{value1, value2} {}

    void code(QStringView text)
    {
        forEachPlaceholder(text, [&](int n) {
            const QString &v = value(n);
            if (isPlainList(v))
                return v;
            out.params.append(boundValue(v));
            return QStringLiteral("?");
        });
    }

    // The text of a quoted piece with every placeholder replaced by its escaped value.
    QString substituted(QStringView text, const std::function<QString(const QString &)> &escape)
    {
        QString result;
        forEachPlaceholder(text, [&](int n) { return escape(value(n)); }, &result);
        return result;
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
                to += replacement(n);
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

}  // namespace

QList<SqlPiece> lexSql(QStringView sql)
{
    QList<SqlPiece> pieces;
    qsizetype codeStart = 0;
    qsizetype i = 0;
    while (i < sql.size()) {
        const std::optional<SqlPiece> piece = pieceAt(sql, i);
        if (!piece) {
            ++i;
            continue;
        }
        if (i > codeStart)
            pieces.append({SqlPieceKind::Code, codeStart, i - codeStart, {}});
        pieces.append(*piece);
        i = piece->start + piece->length;
        codeStart = i;
    }
    if (sql.size() > codeStart)
        pieces.append({SqlPieceKind::Code, codeStart, sql.size() - codeStart, {}});
    return pieces;
}

bool isPlainList(QStringView value)
{
    if (value.trimmed().isEmpty())
        return false;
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
    for (QStringView item : items) {
        // Blanks and tabs around an item; a line break is no part of a plain list.
        if (item.contains(u'\n') || item.contains(u'\r'))
            return false;
        QString spaced = item.toString().replace(u'\t', u' ');
        if (!isPlainItem(QStringView(spaced).trimmed()))
            return false;
    }
    return true;
}

BoundStatement bindPlaceholders(const QString &sql, const QString &value1, const QString &value2)
{
    Binder b(value1, value2);
    const QStringView all(sql);
    for (const SqlPiece &p : lexSql(all)) {
        const QStringView text = all.mid(p.start, p.length);
        switch (p.kind) {
        case SqlPieceKind::Code:
            b.code(text);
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
                b.append(b.substituted(text, [](const QString &v) { return doubled(v, u'\''); }));
            }
            break;
        }
        case SqlPieceKind::EscapeLiteral:
            b.append(b.substituted(text, [](const QString &v) { return doubled(doubled(v, u'\\'), u'\''); }));
            break;
        case SqlPieceKind::QuotedName:
            b.append(b.substituted(text, [](const QString &v) { return doubled(v, u'"'); }));
            break;
        case SqlPieceKind::BracketName:
            b.append(b.substituted(text, [](const QString &v) {
                if (!isPlainList(v) && !isBracketName(v))
                    throw ReportError(5, QStringLiteral("The value \"%1\" cannot stand inside a bracketed name").arg(v));
                return doubled(v, u']');
            }));
            break;
        case SqlPieceKind::DollarLiteral: {
            const QString &tag = p.delimiter;
            const bool closed = text.size() >= 2 * tag.size() && text.endsWith(tag);
            const QStringView body = text.mid(tag.size(), text.size() - tag.size() - (closed ? tag.size() : 0));
            const QString filled = b.substituted(body, [](const QString &v) { return v; });
            // The literal must end where the template ends it, at the first tag after the opening one.
            if (closed ? (filled + tag).indexOf(tag) != filled.size() : filled.contains(tag))
                throw ReportError(5, QStringLiteral("A value would close the literal %1 it is written into").arg(tag));
            b.append(tag);
            b.append(filled);
            if (closed)
                b.append(tag);
            break;
        }
        }
    }
    return b.out;
}

}  // namespace lumaro::report
