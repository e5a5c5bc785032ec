#include "report/SqlTemplate.h"

#include "report/PgReading.h"
#include "report/ReportError.h"
#include "report/TrackerReading.h"

#include <algorithm>
#include <functional>
#include <memory>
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

// The escape character of the U&'...' literal that ends just before `after`: the one a
// following UESCAPE 'c' names, else a backslash.
QString unicodeEscapeAfter(QStringView sql, qsizetype after)
{
    qsizetype i = after;
    const auto blanks = [&] {
        while (i < sql.size() && sql.at(i).isSpace())
            ++i;
    };
    blanks();
    if (sql.mid(i, 7).compare(u"UESCAPE", Qt::CaseInsensitive) != 0 ||
        (i + 7 < sql.size() && isSqlWordChar(sql.at(i + 7))))
        return QStringLiteral("\\");
    i += 7;
    blanks();
    if (sql.mid(i, 1) == u"'" && sql.mid(i + 2, 1) == u"'" && sql.at(i + 1) != u'\'')
        return sql.mid(i + 1, 1).toString();
    return QStringLiteral("\\");
}

struct LexOptions {
    BackslashReading backslashes = BackslashReading::Unknown;
    bool brackets = true;  // "[" opens a bracketed name (SQL Server); false: code (PostgreSQL)
    bool postgres = true;  // $tag$, E'...' and U&'...' literals
    bool strict = true;    // the server unknown: mark where PostgreSQL and SQL Server part
};

LexOptions optionsFor(SqlReading reading)
{
    switch (reading.server) {
    case SqlServer::SqlServer:
        return {BackslashReading::Plain, true, false, false};
    case SqlServer::PostgreSQL:
        return {reading.backslashes, false, true, false};
    case SqlServer::Unknown:
        break;
    }
    return {reading.backslashes, true, true, true};
}

QList<SqlPiece> lex(QStringView sql, LexOptions options);

// Whether PostgreSQL, which reads no bracketed names, is left inside a literal, name or
// comment at the closing "]" of the bracketed name [inside].
bool leavesPieceOpen(QStringView inside, BackslashReading backslashes)
{
    const QList<SqlPiece> pieces = lex(inside, {backslashes, false, true, false});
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
    if (options.postgres && (c == u'E' || c == u'e') && i + 1 < sql.size() && sql.at(i + 1) == u'\'' &&
        !wordBefore(sql, i)) {
        SqlPiece p = piece(SqlPieceKind::EscapeLiteral, quotedEnd(sql, i + 2, u'\'', true));
        // SQL Server reads an ordinary literal after a name E: it ends at the first lone quote.
        p.readingsPart = options.strict && sql.mid(i, p.length).contains(u'\\');
        return p;
    }
    if (options.postgres && (c == u'U' || c == u'u') && sql.mid(i + 1, 2) == u"&'" && !wordBefore(sql, i)) {
        // Backslashes take no quote apart in a U&'...' literal: only '' stands for a quote.
        SqlPiece p = piece(SqlPieceKind::UnicodeLiteral, quotedEnd(sql, i + 3, u'\'', false));
        p.delimiter = p.closed ? unicodeEscapeAfter(sql, i + p.length) : QStringLiteral("\\");
        return p;
    }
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
        p.readingsPart =
            options.strict && p.closed && leavesPieceOpen(sql.mid(i + 1, insideLength), options.backslashes);
        return p;
    }
    if (c == u'$' && options.postgres) {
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

bool isNumber(QStringView word)
{
    qsizetype digits = 0, dots = 0;
    for (const QChar c : word) {
        if (c >= u'0' && c <= u'9')
            ++digits;
        else if (c == u'.')
            ++dots;
        else
            return false;
    }
    return digits > 0 && dots <= 1;
}

// A character that may stand inside a quoted item: no line break nor other control
// character, which a driver or the server may read as something else.
bool isQuotableChar(QChar c)
{
    return c == u'\t' || (c.unicode() >= 0x20 && c.unicode() != 0x7F && c.category() != QChar::Other_Control &&
                          c.category() != QChar::Separator_Line && c.category() != QChar::Separator_Paragraph);
}

bool allQuotable(QStringView text)
{
    return std::all_of(text.begin(), text.end(), isQuotableChar);
}

// Whether a value is a name with blanks in it, as a bracketed name may hold in every reading.
bool isBracketName(QStringView value)
{
    if (value.trimmed().isEmpty())
        return false;
    for (const char32_t c : value.toUcs4())
        if (!QChar::isLetter(c) && !QChar::isDigit(c) && c != U'_' && c != U' ')
            return false;
    return true;
}

struct ListRules {
    bool names = false;
    bool sorting = false;
    SqlServer server = SqlServer::Unknown;
};

// Reads a value as a list of plain items separated by commas. Only blanks and tabs may stand
// around an item or between its words: the text checked is the whole value, which is the
// text that goes into the statement.
class ListReader {
public:
    ListReader(QStringView value, ListRules rules) : m_v(value), m_rules(rules) {}

    // One name and nothing else: a table target.
    bool oneName()
    {
        blanks();
        if (!item() || !m_name)
            return false;
        blanks();
        return m_i == m_v.size();
    }

    bool plain()
    {
        for (;;) {
            blanks();
            if (!item())
                return false;
            if (m_rules.sorting)
                sortWords();
            blanks();
            if (m_i == m_v.size())
                return true;
            if (m_v.at(m_i) != u',')
                return false;
            ++m_i;
        }
    }

private:
    void blanks()
    {
        while (m_i < m_v.size() && (m_v.at(m_i) == u' ' || m_v.at(m_i) == u'\t'))
            ++m_i;
    }

    // One quoted piece closed by `close` (written twice inside for itself); the end, or -1.
    qsizetype quoted(QChar close) const
    {
        const std::optional<qsizetype> end = quotedEnd(m_v, m_i + 1, close, false);
        return end ? *end : -1;
    }

    bool item()
    {
        if (m_i >= m_v.size())
            return false;
        const QChar c = m_v.at(m_i);
        qsizetype end = -1;
        bool name = true;
        if (c == u'\'') {
            end = quoted(u'\'');
            if (end < 0 || m_v.mid(m_i, end - m_i).contains(u'\\'))
                return false;
            name = false;
        } else if (c == u'"') {
            end = quoted(u'"');
        } else if (c == u'[') {
            if (m_rules.server == SqlServer::PostgreSQL)
                return false;
            if (m_rules.server == SqlServer::SqlServer) {
                end = quoted(u']');
            } else {
                end = m_v.indexOf(u']', m_i) + 1;
                if (end <= 0 || !isBracketName(m_v.mid(m_i + 1, end - m_i - 2)))
                    return false;
            }
        } else if (c == u'-' || c == u'+') {
            // A signed number: the sign and its digits, nothing between them.
            end = m_i + 1;
            while (end < m_v.size() && (m_v.at(end).isDigit() || m_v.at(end) == u'.'))
                ++end;
            if (!isNumber(m_v.mid(m_i + 1, end - m_i - 1)))
                return false;
            name = false;
        } else {
            end = wordEnd();
            if (end == m_i)
                return false;
            name = !isNumber(m_v.mid(m_i, end - m_i));
        }
        m_name = name;
        if (end < 0 || ((c == u'"' || c == u'[') && end - m_i < 3) || !allQuotable(m_v.mid(m_i, end - m_i)))
            return false;
        if (name && !m_rules.names)
            return false;
        m_i = end;
        // An item ends at a blank, a comma or the end of the value.
        return m_i == m_v.size() || m_v.at(m_i) == u' ' || m_v.at(m_i) == u'\t' || m_v.at(m_i) == u',';
    }

    // The end of the run of name characters (whole code points) from the current place.
    qsizetype wordEnd() const
    {
        qsizetype j = m_i;
        while (j < m_v.size()) {
            char32_t c = m_v.at(j).unicode();
            qsizetype width = 1;
            if (m_v.at(j).isHighSurrogate() && j + 1 < m_v.size() && m_v.at(j + 1).isLowSurrogate()) {
                c = QChar::surrogateToUcs4(m_v.at(j), m_v.at(j + 1));
                width = 2;
            }
            if (!isNameCodePoint(c))
                break;
            j += width;
        }
        return j;
    }

    // ASC or DESC, then NULLS FIRST or NULLS LAST, each optional, after blanks.
    void sortWords()
    {
        const qsizetype start = m_i;
        if (!takeWord({u"ASC", u"DESC"}))
            m_i = start;
        const qsizetype afterDirection = m_i;
        if (!(takeWord({u"NULLS"}) && takeWord({u"FIRST", u"LAST"})))
            m_i = afterDirection;
    }

    // A blank, then one of the words, ending at a blank, a comma or the end.
    bool takeWord(std::initializer_list<const char16_t *> words)
    {
        const qsizetype start = m_i;
        blanks();
        if (m_i == start)
            return false;
        const qsizetype end = wordEnd();
        const QStringView w = m_v.mid(m_i, end - m_i);
        for (const char16_t *word : words) {
            if (w.compare(QStringView(word), Qt::CaseInsensitive) == 0) {
                m_i = end;
                return true;
            }
        }
        return false;
    }

    QStringView m_v;
    ListRules m_rules;
    qsizetype m_i = 0;
    bool m_name = false;  // the last item read was a name
};

// --- substitution ---

bool isOperatorChar(QChar c)
{
    return QStringView(u"+-*/<>=~!@#%^&|`?").contains(c);
}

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

QString placeholderName(int n)
{
    return QStringLiteral("{%1}").arg(n);
}

[[noreturn]] void refuseInNameSlot(const QString &value, int n, NameSlot slot)
{
    QString what = QStringLiteral("column or table");
    QString may = QStringLiteral("only names, numbers and 'quoted' texts separated by commas may");
    if (slot == NameSlot::Table) {
        what = QStringLiteral("table");
        may = QStringLiteral("only one name may");
    } else if (slot == NameSlot::Sort) {
        what = QStringLiteral("sort order");
        may += QStringLiteral(", each with ASC or DESC and NULLS FIRST or NULLS LAST");
    }
    refuse(QStringLiteral("The value \"%1\" cannot stand at %2, where the template names a %3: %4")
               .arg(value, placeholderName(n), what, may));
}

QString doubled(QString value, QChar c)
{
    return value.replace(c, QString(2, c));
}

QString escapedWithBackslashes(const QString &v)
{
    return doubled(doubled(v, u'\\'), u'\'');
}

// On PostgreSQL the server's own parser reads the slots; where it cannot read the statement,
// and on every other server, the clause tracker does.
std::unique_ptr<SlotReading> slotReadingFor(QStringView sql, const QList<SqlPiece> &pieces, SqlReading reading)
{
    if (reading.server == SqlServer::PostgreSQL)
        if (std::unique_ptr<PgReading> parsed = PgReading::read(sql, pieces))
            return parsed;
    return std::make_unique<TrackerReading>(sql, pieces, reading);
}

// Builds the statement piece by piece: code takes its values by their slots, a literal or
// quoted name takes them escaped for its kind.
class Binder {
public:
    Binder(const QString &sql, const QString &value1, const QString &value2, SqlReading reading,
           const SlotReading &slotReading)
        : m_sql(sql), m_values{value1, value2}, m_reading(reading), m_slots(slotReading)
    {
    }

    void piece(const SqlPiece &p)
    {
        const QStringView text = QStringView(m_sql).mid(p.start, p.length);
        const qsizetype madeStart = made.sql.size();
        const bool comment = p.kind == SqlPieceKind::LineComment || p.kind == SqlPieceKind::BlockComment;
        // Past a piece that the servers end at different places, the same text may be code
        // to one and a literal or comment to the other: no value can be placed safely.
        if (m_partedAt >= 0 && !comment && hasPlaceholder(text))
            refuse(QStringLiteral("A value cannot be placed here: the database servers read the statement "
                                  "differently from \"%1\" on")
                       .arg(QStringView(m_sql).mid(m_partedAt).left(40)));
        switch (p.kind) {
        case SqlPieceKind::Code:
            code(text, p.start);
            break;
        case SqlPieceKind::LineComment:
        case SqlPieceKind::BlockComment:
            made.sql += text;
            break;
        case SqlPieceKind::Literal:
            literal(text, p.start);
            break;
        case SqlPieceKind::EscapeLiteral:
            made.sql += substituted(text, escapedWithBackslashes);
            break;
        case SqlPieceKind::UnicodeLiteral: {
            // The value stays the text it is: its quotes doubled, and its escape characters
            // too, so that none starts a Unicode escape.
            const QChar escape = p.delimiter.isEmpty() ? u'\\' : p.delimiter.at(0);
            made.sql += substituted(text, [escape](const QString &v) { return doubled(doubled(v, escape), u'\''); });
            break;
        }
        case SqlPieceKind::QuotedName:
            made.sql += substituted(text, [](const QString &v) { return doubled(v, u'"'); });
            break;
        case SqlPieceKind::BracketName:
            bracketName(text, p.start);
            break;
        case SqlPieceKind::DollarLiteral:
            dollarLiteral(text, p);
            break;
        }
        // A literal bound as a whole is a parameter now, no piece of its own.
        if (p.kind != SqlPieceKind::Code && made.sql.mid(madeStart) != u"?")
            m_ownPieces.append({madeStart, p.kind});
        if (p.readingsPart && m_partedAt < 0)
            m_partedAt = p.start;
    }

    // A value must not change how the text around it is read: a name glued to a quote that
    // follows would make it a prefix (E'...'), one glued to a "$" would take a dollar tag into
    // the name. Read again, the statement holds the template's own pieces where they were, and
    // any other piece lies inside a value written into code (a quoted item of its list).
    void keepsItsPieces() const
    {
        qsizetype k = 0;
        bool same = true;
        for (const SqlPiece &p : lexSql(made.sql, m_reading)) {
            if (p.kind == SqlPieceKind::Code)
                continue;
            const bool insideValue = std::any_of(made.placed.cbegin(), made.placed.cend(), [&](const PlacedText &v) {
                return p.start >= v.start && p.start + p.length <= v.end;
            });
            if (insideValue)
                continue;
            if (k >= m_ownPieces.size() || m_ownPieces.at(k).first != p.start || m_ownPieces.at(k).second != p.kind) {
                same = false;
                break;
            }
            ++k;
        }
        if (!same || k != m_ownPieces.size())
            refuse(QStringLiteral("A value would change how the statement around it is read"));
    }

    MadeStatement made;
    QVariantList params;

private:
    // A bare placeholder: its slot decides what its value may be; a value that fits goes in
    // as SQL text, any other is bound, and a name slot takes nothing else.
    void code(QStringView text, qsizetype offset)
    {
        forEachPlaceholder(text, [&](int n, qsizetype at) {
            const QString &v = value(n);
            const NameSlot slot = m_slots.slotAt(offset + at);
            if (isDataList(v) || isNameList(v, slot, m_reading.server)) {
                // A sign written against an operator would make one operator with it, or a
                // comment of "--": a blank keeps them apart (kwh -{1} with -1).
                const bool apart = (v.startsWith(u'-') || v.startsWith(u'+')) && !made.sql.isEmpty() &&
                                   isOperatorChar(made.sql.back());
                const QString text = apart ? u' ' + v : v;
                made.placed.append({made.sql.size(), made.sql.size() + text.size(), slot});
                return text;
            }
            if (slot != NameSlot::None)
                refuseInNameSlot(v, n, slot);
            return bind(boundValue(v));
        });
    }

    // A literal that is exactly '{1}' is bound; in any other the value is escaped for it.
    void literal(QStringView text, qsizetype start)
    {
        const int whole = text.size() == 5 && text.endsWith(u'\'') ? placeholderAt(text, 1) : 0;
        if (whole && !wordBefore(m_sql, start)) {
            made.sql += bind(value(whole));
            return;
        }
        const BackslashReading backslashes = m_reading.backslashes;
        made.sql += substituted(text, [backslashes](const QString &v) {
            if (backslashes == BackslashReading::Escape)
                return escapedWithBackslashes(v);
            // A backslash that the server may read as an escape would take the doubled
            // quote after it apart.
            if (backslashes == BackslashReading::Unknown && v.contains(u'\\'))
                refuse(QStringLiteral("The value \"%1\" holds a backslash, which the database server may "
                                      "read as an escape inside the literal it is written into")
                           .arg(v));
            return doubled(v, u'\'');
        });
    }

    void bracketName(QStringView text, qsizetype start)
    {
        if (m_reading.server == SqlServer::SqlServer) {
            made.sql += substituted(text, [](const QString &v) { return doubled(v, u']'); });
            return;
        }
        // PostgreSQL reads an array or a subscript here, and what is inside may be a literal
        // or code to it: only a value that is plain in every reading may stand, and a name
        // only where PostgreSQL's code asks for one.
        made.sql += substituted(text, start, [this](const QString &v, qsizetype at) {
            if (!isBracketName(v) || (m_slots.postgresValueCodeAt(at) && !isDataList(v)))
                refuse(QStringLiteral("The value \"%1\" cannot stand inside [...]: only letters, digits, \"_\" "
                                      "and blanks may, and where a value is compared only numbers")
                           .arg(v));
            return v;
        });
    }

    void dollarLiteral(QStringView text, const SqlPiece &p)
    {
        const QString &tag = p.delimiter;
        const QStringView body = text.mid(tag.size(), text.size() - tag.size() - (p.closed ? tag.size() : 0));
        const QString filled = substituted(body, [](const QString &v) { return v; });
        // The literal must end where the template ends it, at the first tag after the opening one.
        if (p.closed ? (filled + tag).indexOf(tag) != filled.size() : filled.contains(tag))
            refuse(QStringLiteral("A value would close the literal %1 it is written into").arg(tag));
        made.sql += tag + filled + (p.closed ? tag : QString());
    }

    QString bind(const QVariant &v)
    {
        made.parameters.append(made.sql.size());
        params.append(v);
        return QStringLiteral("?");
    }

    // The text of a quoted piece with every placeholder replaced by its escaped value.
    QString substituted(QStringView text, qsizetype offset,
                        const std::function<QString(const QString &, qsizetype)> &escape)
    {
        QString result;
        forEachPlaceholder(text, [&](int n, qsizetype at) { return escape(value(n), offset + at); }, &result);
        return result;
    }
    QString substituted(QStringView text, const std::function<QString(const QString &)> &escape)
    {
        return substituted(text, 0, [&](const QString &v, qsizetype) { return escape(v); });
    }

    bool hasPlaceholder(QStringView text) const
    {
        for (qsizetype i = 0; i < text.size(); ++i)
            if (placeholderAt(text, i))
                return true;
        return false;
    }

    const QString &value(int n) const { return m_values[n - 1]; }

    template <typename F>
    void forEachPlaceholder(QStringView text, F &&replacement, QString *target = nullptr)
    {
        QString &to = target ? *target : made.sql;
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

    const QString &m_sql;
    QString m_values[2];
    SqlReading m_reading;
    const SlotReading &m_slots;
    // The template's own literals, names and comments, where they start in the statement made.
    QList<std::pair<qsizetype, SqlPieceKind>> m_ownPieces;
    // Where the servers' readings of the template part, or -1.
    qsizetype m_partedAt = -1;
};

}  // namespace

bool isSqlWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$' || c.unicode() >= 0x80;
}

QList<SqlPiece> lexSql(QStringView sql, SqlReading reading)
{
    return lex(sql, optionsFor(reading));
}

bool isDataList(QStringView value)
{
    return ListReader(value, {false, false, SqlServer::Unknown}).plain();
}

bool isNameList(QStringView value, NameSlot slot, SqlServer server)
{
    if (slot == NameSlot::Table)
        return ListReader(value, {true, false, server}).oneName();
    return slot != NameSlot::None && ListReader(value, {true, slot == NameSlot::Sort, server}).plain();
}

BoundStatement bindPlaceholders(const QString &sql, const QString &value1, const QString &value2, SqlReading reading)
{
    if (reading.server == SqlServer::SqlServer)
        reading.backslashes = BackslashReading::Plain;
    const QList<SqlPiece> pieces = lexSql(sql, reading);
    const std::unique_ptr<SlotReading> slotReading = slotReadingFor(sql, pieces, reading);
    Binder b(sql, value1, value2, reading, *slotReading);
    for (const SqlPiece &p : pieces)
        b.piece(p);
    b.keepsItsPieces();
    if (!slotReading->keepsPlacedText(b.made))
        refuse(QStringLiteral("A value placed into the statement would be read as more than names and literals"));
    return {b.made.sql, b.params};
}

}  // namespace lumaro::report
