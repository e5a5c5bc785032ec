#include "report/SqlBinder.h"

#include "report/ReportError.h"
#include "report/SqlKeywords.h"

#include <algorithm>
#include <array>

namespace lumaro::report {
namespace {

bool isOperatorChar(QChar c)
{
    return QStringView(u"+-*/<>=~!@#%^&|`?").contains(c);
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
    QString may = QStringLiteral("only names that are no reserved word of the database server, numbers and 'quoted' "
                                  "texts separated by commas may");
    switch (slot) {
    case NameSlot::Table:
        what = QStringLiteral("table");
        may = QStringLiteral("only one name, no reserved word of the database server, may");
        break;
    case NameSlot::Single:
        what = QStringLiteral("name");
        may = QStringLiteral("only one name, no reserved word of the database server, may");
        break;
    case NameSlot::Sort:
        what = QStringLiteral("sort order");
        may += QStringLiteral(", each with ASC or DESC and NULLS FIRST or NULLS LAST");
        break;
    case NameSlot::Direction:
        what = QStringLiteral("sort direction");
        may = QStringLiteral("only ASC or DESC and NULLS FIRST or NULLS LAST may");
        break;
    case NameSlot::Type:
        what = QStringLiteral("type");
        may = QStringLiteral("only one type name, with its modifiers in parentheses, may");
        break;
    case NameSlot::Nulls:
        what = QStringLiteral("place of nulls in the sort order");
        may = QStringLiteral("only FIRST or LAST may");
        break;
    case NameSlot::None:
    case NameSlot::Name:
        break;
    }
    refuse(QStringLiteral("The value \"%1\" cannot stand at %2, where the template names a %3: %4")
               .arg(value, placeholderName(n), what, may));
}

[[noreturn]] void refuseInName(const QString &value, int n)
{
    refuse(QStringLiteral("The value \"%1\" cannot stand at %2, which the template writes as part of a name: only "
                          "letters, digits and \"_\" may, and only where the template asks for a name")
               .arg(value, placeholderName(n)));
}

QString doubled(QString value, QChar c)
{
    return value.replace(c, QString(2, c));
}

QString escapedWithBackslashes(const QString &v, QChar quote = u'\'')
{
    return doubled(doubled(v, u'\\'), quote);
}

// A character that makes one name with a placeholder written against it.
bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

bool allDigits(QStringView v)
{
    return !v.isEmpty() && std::all_of(v.begin(), v.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// How the template's text touches a bare placeholder: the name characters written against
// it on either side (on SQL Server also a leading "#" or "##"), and whether a dot does.
struct Touch {
    QString before, after;
    bool dotBefore = false, dotAfter = false;
    bool glued() const { return !before.isEmpty() || !after.isEmpty(); }
};

Touch touchAt(QStringView sql, qsizetype at, SqlServer server)
{
    Touch t;
    qsizetype b = at;
    while (b > 0 && isNameChar(sql.at(b - 1)))
        --b;
    // Temporary tables of SQL Server; with the server unknown "#" may be either.
    if (server == SqlServer::SqlServer || server == SqlServer::Unknown)
        for (int k = 0; k < 2 && b > 0 && sql.at(b - 1) == u'#'; ++k)
            --b;
    t.before = sql.mid(b, at - b).toString();
    qsizetype e = at + 3;
    while (e < sql.size() && isNameChar(sql.at(e)))
        ++e;
    t.after = sql.mid(at + 3, e - at - 3).toString();
    t.dotBefore = b > 0 && sql.at(b - 1) == u'.';
    t.dotAfter = e < sql.size() && sql.at(e) == u'.';
    return t;
}

// Type names before a literal that is just '{1}' (date '{1}'): the literal is typed data.
constexpr std::array typeWords = {
    u"DATE",     u"TIME",    u"TIMESTAMP", u"TIMESTAMPTZ", u"TIMETZ",   u"INTERVAL", u"ZONE",          u"NUMERIC",
    u"DECIMAL",  u"INT",     u"INT2",      u"INT4",        u"INT8",     u"INTEGER",  u"BIGINT",        u"SMALLINT",
    u"REAL",     u"FLOAT",   u"FLOAT4",    u"FLOAT8",      u"PRECISION", u"BOOLEAN", u"BOOL",          u"TEXT",
    u"VARCHAR",  u"CHAR",    u"CHARACTER", u"VARYING",     u"JSON",     u"JSONB",    u"UUID",          u"INET",
    u"CIDR",     u"MACADDR", u"MONEY",     u"BYTEA",       u"XML",      u"BIT",      u"DATETIME",      u"DATETIME2",
    u"SMALLDATETIME", u"DATETIMEOFFSET"};

// The word that the code ends with before `at`, over blanks.
QStringView wordEndingBefore(QStringView sql, qsizetype at)
{
    qsizetype e = at;
    while (e > 0 && sql.at(e - 1).isSpace())
        --e;
    qsizetype b = e;
    while (b > 0 && isNameChar(sql.at(b - 1)))
        --b;
    return sql.mid(b, e - b);
}

bool isTypeWord(QStringView word)
{
    return std::any_of(typeWords.begin(), typeWords.end(),
                       [&](const char16_t *t) { return word.compare(QStringView(t), Qt::CaseInsensitive) == 0; });
}

template <typename F>
void forEachPlaceholder(QStringView text, F &&replacement, QString &to)
{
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

}  // namespace

int placeholderAt(QStringView text, qsizetype i)
{
    const QStringView three = text.mid(i, 3);
    if (three == u"{1}")
        return 1;
    if (three == u"{2}")
        return 2;
    return 0;
}

StatementBinder::StatementBinder(const QString &sql, const QString &value1, const QString &value2,
                                 SqlReading reading, const SlotReading &slotReading, SqlServer keywords)
    : m_sql(sql), m_values{value1, value2}, m_reading(reading), m_slots(slotReading), m_keywords(keywords),
      m_readingsPartAt(readingsPartAt(sql, reading))
{
}

void StatementBinder::piece(const SqlPiece &p)
{
    const QStringView text = QStringView(m_sql).mid(p.start, p.length);
    const qsizetype madeStart = made.sql.size();
    const bool comment = p.kind == SqlPieceKind::LineComment || p.kind == SqlPieceKind::BlockComment;
    // Where the servers read the text before a placeholder differently, the same text may be
    // code to one and a literal or comment to another: no value can be placed safely, and none
    // may stand there. Past a piece that only may end elsewhere for the server, a placeholder
    // in a comment stays as written.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int n = placeholderAt(text, i);
        if (!n)
            continue;
        const qsizetype at = p.start + i;
        const qsizetype from = m_readingsPartAt >= 0 && at >= m_readingsPartAt ? m_readingsPartAt
                               : m_partedAt >= 0 && at >= m_partedAt && !comment ? m_partedAt
                                                                                 : -1;
        if (from >= 0)
            refuse(QStringLiteral("A value cannot be placed at %1: the database servers read the statement "
                                  "differently from \"%2\" on")
                       .arg(placeholderName(n), QStringView(m_sql).mid(from).left(40)));
    }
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
        made.sql += substituted(text, [](const QString &v) { return escapedWithBackslashes(v); });
        break;
    case SqlPieceKind::UnicodeLiteral: {
        // The value stays the text it is: its quotes doubled, and its escape characters
        // too, so that none starts a Unicode escape. A server that is not known may read the
        // literal as MySQL does, where a backslash escapes.
        const QChar escape = p.delimiter.isEmpty() ? u'\\' : p.delimiter.at(0);
        const bool backslashUnsure = m_reading.server == SqlServer::Unknown && escape != u'\\' &&
                                     m_reading.backslashes != BackslashReading::Plain;
        made.sql += substituted(text, [escape, backslashUnsure](const QString &v) {
            if (backslashUnsure && v.contains(u'\\'))
                refuse(QStringLiteral("The value \"%1\" holds a backslash, which a database server may read as an "
                                      "escape inside the literal it is written into")
                           .arg(v));
            return doubled(doubled(v, escape), u'\'');
        });
        break;
    }
    case SqlPieceKind::QuotedName: {
        // MySQL and MariaDB read "..." as a text with backslash escapes.
        const bool mysql = m_reading.server == SqlServer::Unknown;
        made.sql += substituted(text, [mysql](const QString &v) {
            if (mysql && v.contains(u'\\'))
                refuse(QStringLiteral("The value \"%1\" holds a backslash, which a database server may read as an "
                                      "escape inside the \"...\" it is written into")
                           .arg(v));
            return doubled(v, u'"');
        });
        break;
    }
    case SqlPieceKind::BracketName:
        bracketName(text, p.start);
        break;
    case SqlPieceKind::BackquoteName:
        made.sql += substituted(text, [](const QString &v) { return doubled(v, u'`'); });
        break;
    case SqlPieceKind::DollarLiteral:
        dollarLiteral(text, p);
        break;
    }
    // A literal bound as a whole is a parameter now, no piece of its own.
    if (p.kind != SqlPieceKind::Code && made.sql.mid(madeStart) != u"?")
        m_ownPieces.append({madeStart, p.kind});
    if (p.readingsPart && (m_partedAt < 0 || m_partedAt > p.start + p.length))
        m_partedAt = p.start + p.length;
}

void StatementBinder::keepsItsPieces() const
{
    // The placeholders whose values were written in as SQL text up to a place of the
    // statement made (all of them where none was).
    const auto valuesUpTo = [this](qsizetype at) {
        QStringList names;
        for (const PlacedText &v : made.placed)
            if (v.start <= at && !names.contains(placeholderName(v.placeholder)))
                names << placeholderName(v.placeholder);
        for (int n = 1; names.isEmpty() && n <= 2; ++n)
            if (m_sql.contains(placeholderName(n)))
                names << placeholderName(n);
        return names.join(QStringLiteral(" and "));
    };
    qsizetype k = 0;
    bool same = true;
    qsizetype differsAt = made.sql.size();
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
            differsAt = p.start;
            break;
        }
        ++k;
    }
    if (!same || k != m_ownPieces.size())
        refuse(QStringLiteral("The value at %1 would change how the statement around it is read")
                   .arg(valuesUpTo(differsAt)));
    // With the server unknown, the readings that agreed on the template before the place where
    // they part must still agree on the statement made; past it the text is the template's.
    const qsizetype templateParts = readingsPartAt(m_sql, m_reading);
    const qsizetype madeParts = readingsPartAt(made.sql, m_reading);
    if (templateParts < 0 ? madeParts >= 0 : madeParts != templateParts + made.sql.size() - m_sql.size())
        refuse(QStringLiteral("The value at %1 would make the database servers read the statement differently")
                   .arg(valuesUpTo(madeParts < 0 ? made.sql.size() : madeParts)));
}

void StatementBinder::code(QStringView text, qsizetype offset)
{
    forEachPlaceholder(text, [&](int n, qsizetype at) { return placed(n, offset + at); }, made.sql);
}

// A bare placeholder: its slot decides what its value may be; a value that fits goes in as
// SQL text, any other is bound, and a name slot takes nothing else. A placeholder written
// against name characters or a dot completes a name: no value may be bound there.
QString StatementBinder::placed(int n, qsizetype at)
{
    const QString &v = value(n);
    m_placing = n;
    // A wide blank is part of a name to PostgreSQL and may be a blank to another server: the
    // words around the placeholder would end at different places.
    if (const qsizetype i = wideBlankInNameAt(m_sql, at); i >= 0)
        refuse(QStringLiteral("The placeholder %1 is written against the wide blank U+%2, which one database "
                              "server reads as part of a name and another as a blank: write a plain blank there")
                   .arg(placeholderName(n), QString::number(m_sql.at(i).unicode(), 16).toUpper().rightJustified(4, u'0')));
    const NameSlot slot = m_slots.slotAt(at);
    const SqlServer server = m_reading.server;
    const Touch touch = touchAt(m_sql, at, server);
    if (touch.glued()) {
        const QString word = touch.before + v + touch.after;
        if (isDataList(word, server) && allDigits(QString(word).remove(u'.')))
            return written(v, NameSlot::None, false);
        if (slot != NameSlot::None && isNamePart(v) && (touch.dotAfter || !isReservedWord(word, m_keywords)))
            return written(v, slot, false);
        refuseInName(v, n);
    }
    if (touch.dotBefore || touch.dotAfter) {
        if (allDigits(v))
            return written(v, NameSlot::None, false);
        // One name; before a dot it qualifies the name after it, and may be a reserved word
        // (public.st on SQL Server): only the last part of a name is checked for one.
        const QString name = touch.dotAfter ? v + QStringLiteral(".x") : v;
        if (slot != NameSlot::None && !v.contains(u'.') && isNameList(name, NameSlot::Single, server, m_keywords))
            return written(v, slot, false);
        refuseInName(v, n);
    }
    if (isDataList(v, server) || isNameList(v, slot, server, m_keywords)) {
        // A sign written against an operator would make one operator with it, or a
        // comment of "--": a blank keeps them apart (kwh -{1} with -1).
        const bool apart = (v.startsWith(u'-') || v.startsWith(u'+')) && !made.sql.isEmpty() &&
                           isOperatorChar(made.sql.back());
        return written(apart ? u' ' + v : v, slot, true);
    }
    if (slot != NameSlot::None)
        refuseInNameSlot(v, n, slot);
    return bind(boundValue(v));
}

QString StatementBinder::written(const QString &text, NameSlot slot, bool whole)
{
    PlacedText p{made.sql.size(), made.sql.size() + text.size(), slot, {}, m_placing};
    if (whole)
        for (const qsizetype item : listItemStarts(text))
            p.items.append(p.start + item);
    made.placed.append(p);
    return text;
}

// A literal that is exactly '{1}' is bound, but after a type's name (date '{1}'); in any
// other the value is escaped for it. In MySQL's reading a "..." text is such a literal too; where
// it may as well be a name (the sql_mode not known) it is never bound as a whole.
void StatementBinder::literal(QStringView text, qsizetype start)
{
    const QChar quote = text.front();
    const bool mayBeName = quote == u'"' && m_reading.doubleQuotes != QuoteReading::Text;
    const int whole = text.size() == 5 && text.endsWith(quote) && !mayBeName ? placeholderAt(text, 1) : 0;
    if (whole && !wordBefore(m_sql, start) && !isTypeWord(wordEndingBefore(m_sql, start))) {
        made.sql += bind(value(whole));
        return;
    }
    // A name reads a backslash as an ordinary character, a text with backslash escapes not.
    const BackslashReading backslashes = mayBeName && m_reading.backslashes == BackslashReading::Escape
                                             ? BackslashReading::Unknown
                                             : m_reading.backslashes;
    made.sql += substituted(text, [backslashes, quote](const QString &v) {
        if (backslashes == BackslashReading::Escape)
            return escapedWithBackslashes(v, quote);
        // A backslash that the server may read as an escape would take the doubled
        // quote after it apart.
        if (backslashes == BackslashReading::Unknown && v.contains(u'\\'))
            refuse(QStringLiteral("The value \"%1\" holds a backslash, which the database server may "
                                  "read as an escape inside the literal it is written into")
                       .arg(v));
        return doubled(v, quote);
    });
}

void StatementBinder::bracketName(QStringView text, qsizetype start)
{
    if (m_reading.server == SqlServer::SqlServer) {
        made.sql += substituted(text, [](const QString &v) { return doubled(v, u']'); });
        return;
    }
    // PostgreSQL reads an array or a subscript here, and what is inside may be a literal
    // or code to it: only a value that is plain in every reading may stand, and a name
    // only where PostgreSQL does not compare it.
    made.sql += substituted(text, start, [this](const QString &v, qsizetype at) {
        if (!isBracketName(v) || (m_slots.postgresComparesAt(at) && !isDataList(v)))
            refuse(QStringLiteral("The value \"%1\" cannot stand inside [...]: only letters, digits, \"_\" "
                                  "and blanks may, and where a value is compared only numbers")
                       .arg(v));
        return v;
    });
}

void StatementBinder::dollarLiteral(QStringView text, const SqlPiece &p)
{
    const QString &tag = p.delimiter;
    const QStringView body = text.mid(tag.size(), text.size() - tag.size() - (p.closed ? tag.size() : 0));
    const QString filled = substituted(body, [](const QString &v) { return v; });
    // The literal must end where the template ends it, at the first tag after the opening one.
    if (p.closed ? (filled + tag).indexOf(tag) != filled.size() : filled.contains(tag))
        refuse(QStringLiteral("A value would close the literal %1 it is written into").arg(tag));
    made.sql += tag + filled + (p.closed ? tag : QString());
}

QString StatementBinder::bind(const QVariant &v)
{
    made.parameters.append(made.sql.size());
    params.append(v);
    return QStringLiteral("?");
}

QString StatementBinder::substituted(QStringView text, qsizetype offset,
                                     const std::function<QString(const QString &, qsizetype)> &escape)
{
    QString result;
    forEachPlaceholder(
        text,
        [&](int n, qsizetype at) {
            try {
                return escape(value(n), offset + at);
            } catch (const ReportError &e) {
                // The refusal says which placeholder it is about.
                throw ReportError(e.number(), QStringLiteral("%1: %2").arg(placeholderName(n), e.description()));
            }
        },
        result);
    return result;
}

QString StatementBinder::substituted(QStringView text, const std::function<QString(const QString &)> &escape)
{
    return substituted(text, 0, [&](const QString &v, qsizetype) { return escape(v); });
}

}  // namespace lumaro::report
