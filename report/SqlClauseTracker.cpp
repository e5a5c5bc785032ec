#include "report/SqlClauseTracker.h"

#include "report/SqlKeywords.h"

#include <algorithm>
#include <array>

namespace lumaro::report {
namespace {

// Quoted: a "quoted" or [bracketed] name.
enum class TokenKind { Word, Operator, Open, Close, Comma, Semicolon, Placeholder, Value, Quoted, Other };

struct Token {
    TokenKind kind;
    QStringView text;
    qsizetype offset;
};

bool isOperatorChar(QChar c)
{
    return QStringView(u"+-*/<>=~!@#%^&|?:`").contains(c);
}

bool afterPlaceholder(QStringView sql, qsizetype start, qsizetype i)
{
    const QStringView three = i - 3 >= start ? sql.mid(i - 3, 3) : QStringView();
    return three == u"{1}" || three == u"{2}";
}

// Whether "#" or "##" at i starts a name: a word character or a placeholder follows, and no
// word character stands before it.
bool hashName(QStringView sql, qsizetype i, qsizetype end)
{
    if (i > 0 && isSqlWordChar(sql.at(i - 1)))
        return false;
    qsizetype j = i + 1;
    if (j < end && sql.at(j) == u'#')
        ++j;
    return j < end && (isSqlWordChar(sql.at(j)) || sql.mid(j, 3) == u"{1}" || sql.mid(j, 3) == u"{2}");
}

void tokenizeCode(QStringView sql, qsizetype start, qsizetype length, bool hashNames, QList<Token> &out)
{
    qsizetype i = start;
    const qsizetype end = start + length;
    while (i < end) {
        const QChar c = sql.at(i);
        if (c.isSpace()) {
            ++i;
            continue;
        }
        qsizetype j = i + 1;
        TokenKind kind = TokenKind::Other;
        const QStringView three = sql.mid(i, qMin<qsizetype>(3, end - i));
        if (three == u"{1}" || three == u"{2}") {
            kind = TokenKind::Placeholder;
            j = i + 3;
        } else if (c >= u'0' && c <= u'9' && !afterPlaceholder(sql, start, i)) {
            // A number, with its fraction and exponent: a value. Digits written against a
            // placeholder are part of one name with it.
            kind = TokenKind::Value;
            const auto digits = [&] {
                while (j < end && sql.at(j) >= u'0' && sql.at(j) <= u'9')
                    ++j;
            };
            digits();
            if (j < end && sql.at(j) == u'.') {
                ++j;
                digits();
            }
            if (j < end && (sql.at(j) == u'e' || sql.at(j) == u'E')) {
                qsizetype e = j + 1;
                if (e < end && (sql.at(e) == u'+' || sql.at(e) == u'-'))
                    ++e;
                if (e < end && sql.at(e) >= u'0' && sql.at(e) <= u'9') {
                    j = e;
                    digits();
                }
            }
        } else if (isSqlWordChar(c) || (hashNames && c == u'#' && hashName(sql, i, end))) {
            kind = TokenKind::Word;
            // A wide blank ends a word, as SQL Server reads it: WHERE followed by U+3000 is WHERE.
            while (j < end && ((isSqlWordChar(sql.at(j)) && !isWideBlank(sql.at(j))) ||
                               (c == u'#' && j == i + 1 && sql.at(j) == u'#')))
                ++j;
            // $ and digits is a value: a parameter on PostgreSQL, money on SQL Server.
            const auto isDigit = [](QChar d) { return d >= u'0' && d <= u'9'; };
            if (c == u'$' && j - i > 1 && !afterPlaceholder(sql, start, i) &&
                std::all_of(sql.begin() + i + 1, sql.begin() + j, isDigit))
                kind = TokenKind::Value;
        } else if (isOperatorChar(c)) {
            kind = TokenKind::Operator;
            while (j < end && isOperatorChar(sql.at(j)))
                ++j;
        } else if (c == u'(') {
            kind = TokenKind::Open;
        } else if (c == u')') {
            kind = TokenKind::Close;
        } else if (c == u',') {
            kind = TokenKind::Comma;
        } else if (c == u';') {
            kind = TokenKind::Semicolon;
        }
        out.append({kind, sql.mid(i, j - i), i});
        i = j;
    }
}

QList<Token> tokenize(QStringView sql, const QList<SqlPiece> &pieces, bool hashNames)
{
    QList<Token> tokens;
    for (const SqlPiece &p : pieces) {
        switch (p.kind) {
        case SqlPieceKind::Code:
            tokenizeCode(sql, p.start, p.length, hashNames, tokens);
            break;
        case SqlPieceKind::LineComment:
        case SqlPieceKind::BlockComment:
            break;
        case SqlPieceKind::QuotedName:
        case SqlPieceKind::BracketName:
        case SqlPieceKind::BackquoteName:
            tokens.append({TokenKind::Quoted, sql.mid(p.start, p.length), p.start});
            break;
        default:
            tokens.append({TokenKind::Value, sql.mid(p.start, p.length), p.start});
            break;
        }
    }
    return tokens;
}

bool is(QStringView word, const char16_t *keyword)
{
    return word.compare(QStringView(keyword), Qt::CaseInsensitive) == 0;
}

// Words after which the text stands in a condition, a filter or a list of values, or in a
// clause of no name slot.
constexpr std::array otherClauseWords = {
    u"WHERE",  u"HAVING",  u"SET",    u"VALUES",  u"RETURNING", u"OUTPUT",   u"LIMIT",   u"OFFSET",
    u"FETCH",  u"ROWS",    u"RANGE",  u"GROUPS",  u"USING",     u"QUALIFY",  u"EXEC",    u"EXECUTE",
    u"INTO",   u"TABLE",   u"FOR"};
// Words that begin a statement of no name slot where nothing else has begun one; elsewhere
// they may be names (PostgreSQL reserves none of them but CREATE and GRANT, which stand
// nowhere else).
constexpr std::array statementStartWords = {u"DO",     u"CALL",  u"DECLARE", u"IF",     u"WHILE",  u"RETURN",
                                            u"PRINT",  u"GRANT", u"REVOKE",  u"COPY",   u"CREATE", u"ALTER",
                                            u"DROP"};
// Words that start another member of a set operation.
constexpr std::array setOperationWords = {u"UNION", u"INTERSECT", u"EXCEPT", u"MINUS"};
// Words after "(" that make the parentheses a statement of their own.
constexpr std::array statementWords = {u"SELECT", u"WITH", u"INSERT", u"UPDATE", u"DELETE", u"MERGE"};
// WITH before these words is part of a type or a clause, no list of common table expressions.
constexpr std::array withPartners = {u"TIME", u"ORDINALITY", u"TIES", u"CHECK", u"LOCAL", u"CASCADED"};
// The words before TABLE in a statement that makes or changes the table it names.
constexpr std::array tableVerbs = {u"CREATE", u"TEMP", u"TEMPORARY", u"UNLOGGED", u"ALTER", u"LOCK", u"TRUNCATE",
                                   u"DROP"};
// Words after which a table target's name comes (EXISTS of DROP TABLE IF EXISTS, USING of
// MERGE).
constexpr std::array targetWords = {u"FROM",  u"JOIN",   u"UPDATE", u"INTO",  u"TABLE",    u"APPLY",  u"ONLY",
                                    u"INSERT", u"DELETE", u"MERGE",  u"OF",    u"TRUNCATE", u"EXISTS",
                                    u"USING",  u"LOCK"};
// Words that begin a Target clause whose name may stand before "(": a column list or the
// columns a table is made with.
constexpr std::array targetsBeforeColumns = {u"INTO", u"INSERT", u"TABLE"};
// SQL Server's table hints, written in parentheses after a table without WITH.
constexpr std::array tableHints = {u"NOLOCK",          u"TABLOCK",       u"TABLOCKX",     u"HOLDLOCK",
                                   u"UPDLOCK",         u"ROWLOCK",       u"PAGLOCK",      u"XLOCK",
                                   u"READPAST",        u"READUNCOMMITTED", u"READCOMMITTED", u"REPEATABLEREAD",
                                   u"SERIALIZABLE",    u"NOWAIT",        u"INDEX",        u"FORCESEEK",
                                   u"FORCESCAN",       u"SNAPSHOT",      u"NOEXPAND",     u"READCOMMITTEDLOCK"};
// Words after which an item of a SELECT list, or an argument of a function in it, comes.
constexpr std::array itemStartWords = {u"SELECT", u"DISTINCT", u"ALL", u"THEN", u"ELSE"};
// Words that compare or test what stands beside them.
constexpr std::array comparisonWords = {u"AND",  u"OR",      u"NOT",      u"IS",      u"IN",     u"LIKE",
                                        u"ILIKE", u"SIMILAR", u"BETWEEN", u"ANY",     u"ALL",    u"SOME",
                                        u"EXISTS", u"OPERATOR", u"ESCAPE", u"ISNULL", u"NOTNULL", u"OVERLAPS",
                                        u"GLOB",  u"REGEXP",  u"RLIKE",   u"MATCH",   u"CONTAINS", u"FREETEXT",
                                        u"NULLIF"};
// Operators of arithmetic, text joining and casts; every other operator compares or tests.
constexpr std::array arithmeticOperators = {u"+", u"-", u"*", u"/", u"%", u"^", u"||", u"::"};
// Operators before an item: what follows "::" is a type, no item.
constexpr std::array itemOperators = {u"+", u"-", u"*", u"/", u"%", u"^", u"||"};

bool isWordOf(const Token *t, const char16_t *keyword)
{
    return t && t->kind == TokenKind::Word && is(t->text, keyword);
}

template <std::size_t N>
bool isWordIn(const Token *t, const std::array<const char16_t *, N> &words)
{
    return t && t->kind == TokenKind::Word && isOneOf(t->text, words);
}

// Whether the word at k is written against a placeholder: part of one name with it.
bool gluedToPlaceholder(const QList<Token> &tokens, qsizetype k)
{
    const Token &t = tokens[k];
    return t.kind == TokenKind::Word &&
           ((k > 0 && tokens[k - 1].kind == TokenKind::Placeholder && tokens[k - 1].offset + 3 == t.offset) ||
            (k + 1 < tokens.size() && tokens[k + 1].kind == TokenKind::Placeholder &&
             t.offset + t.text.size() == tokens[k + 1].offset));
}

bool isNamePart(const Token &t)
{
    return t.kind == TokenKind::Word || t.kind == TokenKind::Placeholder || t.kind == TokenKind::Quoted;
}

// Whether b is written right after a, with nothing between them.
bool touches(const Token &a, const Token &b)
{
    return a.offset + a.text.size() == b.offset;
}

bool isDot(const Token *t)
{
    return t && t->kind == TokenKind::Other && t->text == u".";
}

// The first and one past the last token of the (qualified) name that the token at k is part
// of: name parts written against each other ({1}kwh) or joined by dots (s.{1}).
// Whether tokens [k, k + 3) are "[", a word and "]": a bracketed name read as code.
bool bracketGroup(const QList<Token> &tokens, qsizetype k)
{
    return k >= 0 && k + 2 < tokens.size() && tokens[k].text == u"[" && tokens[k + 1].kind == TokenKind::Word &&
           tokens[k + 2].text == u"]";
}

qsizetype nameStart(const QList<Token> &tokens, qsizetype k)
{
    qsizetype first = k;
    for (;;) {
        if (first > 0 && touches(tokens[first - 1], tokens[first]) && isNamePart(tokens[first - 1]) &&
            tokens[first - 1].kind != TokenKind::Quoted && tokens[first].kind != TokenKind::Quoted)
            first -= 1;
        else if (first > 1 && isDot(&tokens[first - 1]) && isNamePart(tokens[first - 2]))
            first -= 2;
        else if (first > 3 && isDot(&tokens[first - 1]) && bracketGroup(tokens, first - 4))
            first -= 4;
        else
            return first;
    }
}

qsizetype nameEnd(const QList<Token> &tokens, qsizetype k)
{
    qsizetype last = k;
    for (;;) {
        if (last + 1 < tokens.size() && touches(tokens[last], tokens[last + 1]) && isNamePart(tokens[last + 1]) &&
            tokens[last].kind != TokenKind::Quoted && tokens[last + 1].kind != TokenKind::Quoted)
            last += 1;
        else if (last + 2 < tokens.size() && isDot(&tokens[last + 1]) && isNamePart(tokens[last + 2]))
            last += 2;
        else if (last + 4 < tokens.size() && isDot(&tokens[last + 1]) && bracketGroup(tokens, last + 2))
            last += 4;
        else
            return last + 1;
    }
}

// Whether the "(" at k follows a type's name: a (qualified) name after "::" or AS.
bool typeBefore(const QList<Token> &tokens, qsizetype k)
{
    if (k < 1 || !isNamePart(tokens[k - 1]))
        return false;
    const qsizetype m = nameStart(tokens, k - 1);
    return m > 0 && ((tokens[m - 1].kind == TokenKind::Operator && tokens[m - 1].text == u"::") ||
                     isWordOf(&tokens[m - 1], u"AS"));
}

// What stands around a placeholder, besides the tokens next to the name it is part of.
struct Around {
    bool afterTopOperand = false;  // TOP's count came just before
    bool level = false;            // the frame opens a subquery level
    QStringView opener;            // the function whose parentheses the placeholder stands in
    QStringView targetWord;        // the word that began the Target clause
    bool hintAfter = false;        // a table hint in parentheses follows the name
    bool *alias = nullptr;         // set where the slot is an alias's
    bool clauseHere = false;       // the placeholder stands where its clause began, not in parentheses
    bool definedBefore = false;    // a column that is being defined stands just before: its type follows
    bool dropping = false;         // ALTER TABLE drops the column: no type follows it
};

// Whether a word before a placeholder leaves it an alias or a direction: the word ends an
// item (a name, no keyword).
bool endsItem(const Token *t)
{
    if (!t)
        return false;
    // A word that is no keyword, or a value ($1, $q$ on SQL Server).
    if (t->kind == TokenKind::Word)
        return !isReservedWord(t->text, SqlServer::Unknown);
    return t->kind == TokenKind::Quoted || t->kind == TokenKind::Value || t->kind == TokenKind::Close || t->kind == TokenKind::Placeholder;
}

// Whether a word or name may be a column that a definition names: no keyword that starts a
// constraint or a clause.
bool isColumnName(const Token &t)
{
    if (t.kind == TokenKind::Word)
        return !isReservedWord(t.text, SqlServer::Unknown) && !is(t.text, u"EXCLUDE") && !is(t.text, u"PERIOD");
    return t.kind == TokenKind::Quoted || t.kind == TokenKind::Placeholder;
}

// Whether the "(" at k, in a table target's clause, lists the columns of a table's alias: it
// follows AS, or an alias (no keyword) after a table's name or a derived table's ")".
bool aliasColumnsAt(const QList<Token> &tokens, qsizetype k)
{
    if (k < 1)
        return false;
    const Token &alias = tokens[k - 1];
    if (isWordOf(&alias, u"AS"))
        return true;
    if (!(alias.kind == TokenKind::Quoted || (alias.kind == TokenKind::Word && isColumnName(alias) &&
                                              !is(alias.text, u"REPEATABLE"))) ||
        k < 2)
        return false;
    const Token &before = tokens[k - 2];
    return isWordOf(&before, u"AS") || before.kind == TokenKind::Close || before.kind == TokenKind::Quoted ||
           (before.kind == TokenKind::Word && isColumnName(before) && !isWordIn(&before, targetWords));
}

// The clauses in which a placeholder may stand in a name slot.
enum class Place { Other, Select, Target, Sort, Columns, Definition, Elements, Set, Using };

// The slot of a placeholder in the clause, from the tokens before and after the whole name
// it is part of.
NameSlot slotBetween(Place place, const Token *before, const Token *after, const Around &around)
{    // Followed by "(" a name is a function's (but for a column list or a table hint), by a
    // literal a type's, by "[" subscripted.
    const bool open = after && after->kind == TokenKind::Open;
    const bool plainAfter =
        !after || !(after->kind == TokenKind::Value || after->text == u"[" || after->text.startsWith(u'[') || open);
    const bool operatorBefore = before && before->kind == TokenKind::Operator &&
                                (isOneOf(before->text, itemOperators) || isSignRun(before->text));
    const bool listBefore = !before || before->kind == TokenKind::Comma || before->kind == TokenKind::Open;
    const bool typeOrName = isWordOf(before, u"AS") || isWordOf(before, u"COLLATE") ||
                            (before && before->kind == TokenKind::Operator && before->text == u"::");
    // A cast's type: after "::", or after AS in CAST's parentheses.
    const bool castType = (before && before->kind == TokenKind::Operator && before->text == u"::") ||
                          (isWordOf(before, u"AS") && (is(around.opener, u"CAST") || is(around.opener, u"TRY_CAST")));
    switch (place) {
    case Place::Select:
        if (isWordOf(before, u"AS") && around.opener.isEmpty())
            *around.alias = true;
        if (castType)
            return NameSlot::Type;
        if (typeOrName || (is(around.opener, u"EXTRACT") && before && before->kind == TokenKind::Open))
            return NameSlot::Single;
        // An item starts the list, follows a comma, an arithmetic operator, a "(" or a CASE
        // arm, or (inside a function) the FROM of EXTRACT, SUBSTRING or TRIM.
        if (plainAfter && (listBefore || operatorBefore || around.afterTopOperand || isWordIn(before, itemStartWords) ||
                           (!around.level && isWordOf(before, u"FROM"))))
            return NameSlot::Name;
        if (plainAfter && endsItem(before)) {
            *around.alias = true;
            return NameSlot::Single;
        }
        return NameSlot::None;
    case Place::Target:
        if ((plainAfter || (open && (around.hintAfter || isOneOf(around.targetWord, targetsBeforeColumns)))) &&
            (listBefore || isWordIn(before, targetWords)))
            return NameSlot::Table;
        if (plainAfter && (isWordOf(before, u"AS") || endsItem(before))) {
            *around.alias = true;
            return NameSlot::Single;
        }
        return NameSlot::None;
    case Place::Sort:
        if (castType)
            return NameSlot::Type;
        if (typeOrName)
            return NameSlot::Single;
        if (plainAfter && (listBefore || operatorBefore || isWordOf(before, u"BY")))
            return NameSlot::Sort;
        // NULLS FIRST or NULLS LAST written in parts.
        if (isWordOf(before, u"NULLS"))
            return plainAfter ? NameSlot::Nulls : NameSlot::None;
        // A direction of its own after the item it sorts (ORDER BY kwh {1}, kwh DESC {1}).
        return plainAfter && (endsItem(before) || isWordOf(before, u"ASC") || isWordOf(before, u"DESC"))
                   ? NameSlot::Direction
                   : NameSlot::None;
    case Place::Columns:
        return plainAfter && listBefore ? NameSlot::Name : NameSlot::None;
    case Place::Definition:
        if ((isWordOf(before, u"ADD") || isWordOf(before, u"COLUMN")) && plainAfter)
            return NameSlot::Single;
        // ADD c {1}, ALTER COLUMN c {1}, ALTER COLUMN c [SET DATA] TYPE {1}; the type's
        // modifiers may follow it.
        return (isWordOf(before, u"TYPE") || around.definedBefore) && !around.dropping && (plainAfter || open)
                   ? NameSlot::Type
                   : NameSlot::None;
    case Place::Elements:
        // A column's name starts its definition; its type, with or without its modifiers,
        // follows the name.
        if (!around.clauseHere)
            return NameSlot::None;
        if (listBefore)
            return plainAfter ? NameSlot::Single : NameSlot::None;
        return around.definedBefore && (plainAfter || open) ? NameSlot::Type : NameSlot::None;
    case Place::Set:
        // The column SET gives a value: the target before "=".
        return around.clauseHere && (listBefore || isWordOf(before, u"SET")) && after &&
                       after->kind == TokenKind::Operator && after->text == u"="
                   ? NameSlot::Single
                   : NameSlot::None;
    case Place::Using:
        // The expression ALTER COLUMN ... TYPE converts the column with: its cast's type.
        return castType ? NameSlot::Type : NameSlot::None;
    case Place::Other:
        break;
    }
    return NameSlot::None;
}

// Where the placeholder at k stands, read from the tokens around the whole name it belongs
// to (s.{1}, {1}.kwh, log_{1}).
NameSlot slotOf(const QList<Token> &tokens, qsizetype k, Place place, Around around)
{
    const Token &t = tokens[k];
    const Token *before = k > 0 ? &tokens[k - 1] : nullptr;
    const Token *after = k + 1 < tokens.size() ? &tokens[k + 1] : nullptr;
    // A literal or number written right after a placeholder makes one word with it, or a
    // typed literal; one written before it ends an item, as a name would.
    if (after && touches(t, *after) && after->kind == TokenKind::Value)
        return NameSlot::None;
    // A placeholder alone in [...] (a bracketed name where "[" is read as code) stands where
    // the brackets stand.
    if (before && after && before->text == u"[" && after->text == u"]") {
        // Written against a name or ")", the brackets are a subscript.
        if (k > 1 && touches(tokens[k - 2], *before) &&
            (isNamePart(tokens[k - 2]) || tokens[k - 2].kind == TokenKind::Close))
            return NameSlot::None;
        return slotBetween(place, k > 1 ? &tokens[k - 2] : nullptr,
                           k + 2 < tokens.size() ? &tokens[k + 2] : nullptr, around);
    }
    // Several placeholders in one name (log_{1}_{2}, {1}.{2}) stand where the name stands.
    const qsizetype i = nameStart(tokens, k) - 1, j = nameEnd(tokens, k);
    const Token *beforeName = i >= 0 ? &tokens[i] : nullptr;
    const Token *afterName = j < tokens.size() ? &tokens[j] : nullptr;
    around.hintAfter = afterName && afterName->kind == TokenKind::Open && j + 1 < tokens.size() &&
                       isWordIn(&tokens[j + 1], tableHints);
    // "*" after a dot is every column (s.*), no multiplication, and ends an item as a name
    // does (s.* x makes x an alias); a word written against
    // another placeholder, or after a dot (s.all), is a name, no keyword.
    static const Token star{TokenKind::Quoted, u"*", 0}, name{TokenKind::Word, u"_", 0};
    if (beforeName && beforeName->text == u"*" && i > 0 && isDot(&tokens[i - 1]))
        beforeName = &star;
    else if (i >= 0 && (gluedToPlaceholder(tokens, i) || (beforeName->kind == TokenKind::Word && i > 0 && isDot(&tokens[i - 1]))))
        beforeName = &name;
    return slotBetween(place, beforeName, afterName, around);
}

}  // namespace

SqlClauseTracker::SqlClauseTracker(QStringView sql, const QList<SqlPiece> &pieces, bool hashNames)
{
    const QList<Token> tokens = tokenize(sql, pieces, hashNames);
    endStatement();
    QStringView previousWord;
    bool topOperandEnded = false;
    for (qsizetype k = 0; k < tokens.size(); ++k) {
        const Token &t = tokens[k];
        const Token *before = k > 0 ? &tokens[k - 1] : nullptr;
        const Token *after = k + 1 < tokens.size() ? &tokens[k + 1] : nullptr;
        const bool afterTopOperand = topOperandEnded;
        topOperandEnded = false;
        if (frame().afterTop) {
            // TOP n or TOP (n): a count, not a name.
            frame().afterTop = false;
            if (t.kind == TokenKind::Placeholder) {
                m_found.push_back({t.offset, NameSlot::None, frame().segment});
                topOperandEnded = true;
                continue;
            }
            if (t.kind == TokenKind::Open) {
                open(false, false, {});
                enter(Clause::Other);
                frame().topOperand = true;
                continue;
            }
            topOperandEnded = t.kind == TokenKind::Word || t.kind == TokenKind::Value;
        }
        switch (t.kind) {
        case TokenKind::Placeholder: {
            const Frame &f = frame();
            Place place = Place::Other;
            switch (f.clause) {
            case Clause::Select: place = Place::Select; break;
            case Clause::Target: place = Place::Target; break;
            case Clause::Sort: place = Place::Sort; break;
            case Clause::Columns: place = Place::Columns; break;
            case Clause::Definition: place = Place::Definition; break;
            case Clause::Elements: place = Place::Elements; break;
            case Clause::Set: place = Place::Set; break;
            case Clause::Using: place = Place::Using; break;
            default: break;
            }
            bool alias = false;
            Around around{afterTopOperand, f.level, f.opener, f.targetWord, false, &alias, f.clauseHere};
            if (place == Place::Elements || place == Place::Definition) {
                // The name before this one, and what stands before that: "(" or "," of the
                // list of columns, or ADD or COLUMN, makes it a column being defined.
                const qsizetype i = nameStart(tokens, k) - 1;
                const qsizetype m = i >= 0 && isColumnName(tokens[i]) ? nameStart(tokens, i) - 1 : -1;
                around.definedBefore =
                    m >= 0 && (place == Place::Elements
                                   ? tokens[m].kind == TokenKind::Open || tokens[m].kind == TokenKind::Comma
                                   : isWordOf(&tokens[m], u"ADD") || isWordOf(&tokens[m], u"COLUMN"));
                around.dropping = m_dropColumn;
            }
            const NameSlot slot = slotOf(tokens, k, place, around);
            // An alias names the item before it, whatever that item tests: it answers to the
            // list the item stands in. SET's target answers to nothing SET gives it.
            const bool ownItem = alias && f.clauseHere && (f.clause == Clause::Select || f.clause == Clause::Target);
            const int found = place == Place::Set && slot != NameSlot::None ? segment(-1, false)
                              : ownItem                                     ? f.itemParent
                                                                            : f.segment;
            m_found.push_back({t.offset, slot, found});
            break;
        }
        case TokenKind::Word:
            // A word written against a placeholder is part of one name with it, and a word
            // after a dot is a name (s.from): no keyword.
            if (!gluedToPlaceholder(tokens, k) && !isDot(before))
                word(t.text, previousWord, after && after->kind == TokenKind::Word ? after->text : QStringView(),
                     after && after->kind == TokenKind::Open, before && before->kind == TokenKind::Operator);
            break;
        case TokenKind::Operator:
            if (!isOneOf(t.text, arithmeticOperators) && !isSignRun(t.text) && !definesByPlace())
                taint();
            break;
        case TokenKind::Open: {
            // The columns CREATE TABLE defines, or a table alias's columns.
            const auto columnsAt = [&](const QList<Token> &ts, qsizetype at) {
                if (frame().clause != Clause::Target || at < 1)
                    return false;
                const qsizetype m = isNamePart(ts[at - 1]) ? nameStart(ts, at - 1) - 1 : -1;
                return (m_createTable && m >= 0 && (isWordOf(&ts[m], u"TABLE") || isWordOf(&ts[m], u"EXISTS"))) ||
                       aliasColumnsAt(ts, at);
            };
            // OVER (...) after a call's ")" is its window, and so is each "(" of WINDOW;
            // over(...) elsewhere is a call.
            open(isWordIn(after, statementWords) && !gluedToPlaceholder(tokens, k + 1),
                 (isWordOf(before, u"OVER") && k > 1 && tokens[k - 2].kind == TokenKind::Close) ||
                     frame().clause == Clause::Window,
                 before && isNamePart(*before) ? before->text : QStringView(), columnsAt(tokens, k));
            // type(...) after "::" or AS holds the type's modifiers.
            if (typeBefore(tokens, k) && frame().clause != Clause::Elements) {
                frame().clause = Clause::Other;
                frame().segment = segment(-1, true);
            }
            break;
        }
        case TokenKind::Close:
            topOperandEnded = frame().topOperand;
            // name(...) 'text' is a typed literal: what stood in the parentheses were the
            // type's modifiers.
            if (after && after->kind == TokenKind::Value)
                for (std::size_t i = frame().firstFound; i < m_found.size(); ++i)
                    m_found[i].slot = NameSlot::None;
            close();
            break;
        case TokenKind::Comma:
            comma();
            break;
        case TokenKind::Semicolon:
            endStatement();
            break;
        case TokenKind::Value:
        case TokenKind::Quoted:
        case TokenKind::Other:
            break;
        }
        previousWord = t.kind == TokenKind::Word ? t.text : QStringView();
    }
    for (const Found &f : m_found) {
        const bool compared = tainted(f.segment);
        m_slots.insert(f.offset, compared ? NameSlot::None : f.slot);
        m_compared.insert(f.offset, compared);
    }
}

NameSlot SqlClauseTracker::slotAt(qsizetype offset) const
{
    return m_slots.value(offset, NameSlot::None);
}

bool SqlClauseTracker::comparedAt(qsizetype offset) const
{
    return m_compared.value(offset, true);
}

void SqlClauseTracker::word(QStringView w, QStringView previous, QStringView next, bool call, bool operand)
{
    Frame &f = frame();
    const auto target = [&] {
        enter(Clause::Target);
        frame().targetWord = w;
    };
    if (is(w, u"SELECT")) {
        enter(Clause::Select);
    } else if (is(w, u"WITH")) {
        if (!isOneOf(next, withPartners))
            enter(Clause::With);
    } else if (is(w, u"FROM")) {
        // IS [NOT] DISTINCT FROM compares; inside parentheses FROM belongs to a function
        // such as EXTRACT, SUBSTRING or TRIM. DELETE FROM keeps DELETE's target.
        if (is(previous, u"DISTINCT"))
            taint();
        else if (f.level)
            target();
    } else if (is(w, u"JOIN") || is(w, u"APPLY")) {
        target();
    } else if (is(w, u"UPDATE")) {
        // FOR UPDATE locks rows; ON CONFLICT DO UPDATE sets them.
        if (is(previous, u"FOR") || is(previous, u"DO") || is(previous, u"KEY"))
            enter(Clause::Other);
        else
            target();
    } else if (is(w, u"USING") && m_merge && f.level) {
        // MERGE's source table.
        target();
    } else if (is(w, u"INTO") || is(w, u"INSERT") || is(w, u"DELETE") || is(w, u"MERGE")) {
        m_merge = m_merge || (is(w, u"MERGE") && f.clause == Clause::Unknown);
        // INSERT [INTO] and MERGE [INTO] name the table written (T-SQL leaves INTO out),
        // DELETE [FROM] the one emptied, SELECT ... INTO the one made.
        target();
    } else if ((is(w, u"TRUNCATE") || is(w, u"LOCK")) && f.clause == Clause::Unknown) {
        // TRUNCATE and LOCK name their tables with or without TABLE.
        target();
    } else if (is(w, u"OF")) {
        // FOR UPDATE OF and FOR SHARE OF name tables already read.
        if (is(previous, u"UPDATE") || is(previous, u"SHARE"))
            target();
    } else if (is(w, u"TABLE")) {
        // TABLE t as a query of its own, and the table that CREATE, ALTER, DROP, LOCK or
        // TRUNCATE TABLE makes, changes or removes.
        const bool made = previous.isEmpty() || isOneOf(previous, setOperationWords) || isOneOf(previous, tableVerbs) ||
                          is(previous, u"ALL") || is(previous, u"DISTINCT");
        if (made)
            target();
        else
            enter(Clause::Other);
        m_alterTable = m_alterTable || is(previous, u"ALTER");
        m_createTable = m_createTable || is(previous, u"CREATE") || is(previous, u"TEMP") ||
                        is(previous, u"TEMPORARY") || is(previous, u"UNLOGGED");
    } else if (f.clause == Clause::Target && (is(w, u"IF") || is(w, u"NOT") || is(w, u"EXISTS")) &&
               (is(previous, u"TABLE") || is(previous, u"IF") || is(previous, u"NOT"))) {
        // DROP TABLE IF EXISTS, CREATE TABLE IF NOT EXISTS: no condition.
    } else if (m_alterTable && (is(w, u"ADD") || is(w, u"COLUMN"))) {
        // ADD [COLUMN] and ALTER COLUMN name a column and its type; DROP [COLUMN] a column.
        if (is(w, u"ADD") || !is(previous, u"ADD"))
            m_dropColumn = is(previous, u"DROP");
        enter(Clause::Definition);
    } else if (is(w, u"SET") &&
               ((f.clause == Clause::Target && is(f.targetWord, u"UPDATE")) || is(previous, u"UPDATE"))) {
        // UPDATE's SET, also MERGE's and that of ON CONFLICT DO UPDATE.
        enter(Clause::Set);
    } else if (is(w, u"SET") && f.clause != Clause::Unknown && f.clause != Clause::Target &&
               f.clause != Clause::Other) {
        // SET starts no clause inside a list or a column's definition (ALTER COLUMN c SET DATA
        // TYPE): there PostgreSQL reads it as a name, or it is part of the definition.
    } else if (is(w, u"USING") && m_alterTable && f.clause == Clause::Definition) {
        // ALTER COLUMN ... TYPE ... USING: the expression that converts the column.
        enter(Clause::Using);
    } else if (is(w, u"WINDOW")) {
        enter(Clause::Window);
    } else if (is(w, u"ON")) {
        // SELECT DISTINCT ON (...) lists what rows are told apart by.
        if (!is(previous, u"DISTINCT"))
            enter(Clause::Other);
    } else if (is(w, u"BY")) {
        if (is(previous, u"ORDER") || is(previous, u"GROUP") || is(previous, u"PARTITION"))
            enter(Clause::Sort);
    } else if (is(w, u"TOP")) {
        if (f.clause == Clause::Select)
            f.afterTop = true;
    } else if (is(w, u"CASE")) {
        f.cases.push_back(f.segment);
        f.segment = segment(f.cases.back(), true);  // the operand of a simple CASE is compared
    } else if (is(w, u"WHEN")) {
        if (f.cases.empty())
            enter(Clause::Other);
        else
            f.segment = segment(f.cases.back(), true);
    } else if (is(w, u"THEN") || is(w, u"ELSE")) {
        if (!f.cases.empty())
            f.segment = segment(f.cases.back(), false);
    } else if (is(w, u"END")) {
        if (!f.cases.empty()) {
            f.segment = f.cases.back();
            f.cases.pop_back();
        }
    } else if (isOneOf(w, setOperationWords)) {
        // The next member may stand in parentheses: a query of its own, no condition.
        enter(Clause::Unknown);
    } else if ((is(w, u"ALL") || is(w, u"DISTINCT")) && (is(previous, u"SELECT") || isOneOf(previous, setOperationWords))) {
        // SELECT ALL, SELECT DISTINCT, UNION ALL: no comparison.
    } else if (operand && (f.clause == Clause::Select || f.clause == Clause::Sort) && isOneOf(w, otherClauseWords) &&
               !isReservedWord(w, SqlServer::PostgreSQL)) {
        // After an operator a word is its operand and starts no clause (select kwh + rows):
        // PostgreSQL reads a name there.
    } else if (isOneOf(w, otherClauseWords) || (isOneOf(w, statementStartWords) && f.clause == Clause::Unknown)) {
        enter(Clause::Other);
    } else if (is(w, u"ISNULL") && call) {
        // isnull(x, 0) of SQL Server is a function, no test.
    } else if (is(w, u"NULLIF") && call) {
        // NULLIF compares its own arguments (open), not the item it stands in.
    } else if (isOneOf(w, comparisonWords)) {
        // After a target (LOCK TABLE t IN ... MODE) the word compares no table.
        if (f.clause == Clause::Target)
            enter(Clause::Other);
        else if (!definesByPlace())
            taint();
    }
}

void SqlClauseTracker::open(bool subquery, bool window, QStringView opener, bool columns)
{
    Frame inner;
    const Frame &outer = frame();
    inner.opener = opener;
    inner.clause = outer.clause;
    inner.segment = outer.segment;
    inner.outerSegment = outer.segment;
    inner.itemParent = outer.itemParent;
    inner.levelRoot = outer.levelRoot;
    inner.window = window;
    inner.firstFound = m_found.size();
    if (subquery) {
        // The lists of a subquery answer to where the subquery stands: in an expression its
        // names would be compared or tested, at any depth below; a query of its own (in
        // parentheses at the start, a set-operation member, a CTE body, a derived table in
        // FROM) keeps the level's.
        // One standing in a SELECT-list item answers to that item.
        int parent = -1;
        switch (outer.clause) {
        case Clause::Unknown:
        case Clause::Target:
        case Clause::With:
            parent = outer.levelRoot;
            break;
        case Clause::Select:
            parent = outer.segment;
            break;
        default:
            parent = segment(-1, true);
            break;
        }
        inner.levelRoot = segment(parent, false);
        inner.clause = Clause::Unknown;
        inner.segment = segment(-1, true);
        inner.itemParent = -1;
        inner.level = true;
    } else if (window) {
        // A window's parentheses name the window it builds on first (OVER (w ORDER BY ...));
        // only PARTITION BY and ORDER BY there take names.
        inner.clause = Clause::Other;
    } else if (outer.clause == Clause::Target && (is(outer.targetWord, u"INTO") || is(outer.targetWord, u"INSERT")) &&
               !opener.isEmpty()) {
        // The column list of INSERT [INTO] t (...).
        inner.clause = Clause::Columns;
        inner.clauseHere = true;
        inner.itemParent = -1;
        inner.segment = segment(-1, false);
    } else if (outer.clause == Clause::Target && columns) {
        // The columns CREATE TABLE defines, or an alias's columns: each a name, then a type.
        inner.clause = Clause::Elements;
        inner.clauseHere = true;
        inner.itemParent = -1;
        inner.segment = segment(-1, false);
    } else if (outer.clause == Clause::Elements) {
        // A type's modifiers, a default, a check, a constraint's columns: values.
        inner.clause = Clause::Other;
        inner.segment = segment(-1, true);
        inner.outerSegment = inner.segment;
    } else if (outer.clause == Clause::Target) {
        // The parentheses after a FROM, JOIN or APPLY target hold a function's arguments or a
        // table hint: values, sort items among them too.
        inner.clause = Clause::Other;
        inner.segment = segment(-1, true);
        inner.outerSegment = inner.segment;
    } else {
        // A function's arguments, a row, an expression in parentheses: each argument is
        // tested on its own, and all of them with what the parentheses stand in.
        inner.arguments = true;
        // DISTINCT ON (...) lists names of its own, before the first item.
        if (outer.clause == Clause::Select && is(opener, u"ON"))
            inner.outerSegment = outer.levelRoot;
        // NULLIF compares its arguments with each other.
        if (is(opener, u"NULLIF"))
            inner.outerSegment = segment(inner.outerSegment, true);
        inner.segment = segment(inner.outerSegment, false);
    }
    m_frames.push_back(std::move(inner));
}

void SqlClauseTracker::close()
{
    if (m_frames.size() > 1)
        m_frames.pop_back();
}

void SqlClauseTracker::comma()
{
    Frame &f = frame();
    if (!f.cases.empty())
        return;
    if (!f.clauseHere) {
        if (f.arguments)
            f.segment = segment(f.outerSegment, false);
        return;
    }
    // The next item of the list, taken as the first was.
    const bool values = f.clause != Clause::Select && f.clause != Clause::Target && f.clause != Clause::Sort &&
                        f.clause != Clause::Columns && f.clause != Clause::Window && f.clause != Clause::Elements;
    f.segment = segment(f.itemParent, values);
}

void SqlClauseTracker::endStatement()
{
    m_alterTable = false;
    m_createTable = false;
    m_dropColumn = false;
    m_merge = false;
    m_frames.clear();
    Frame base;
    base.levelRoot = segment(-1, false);
    base.segment = segment(-1, true);
    base.level = true;
    m_frames.push_back(std::move(base));
}

void SqlClauseTracker::enter(Clause clause)
{
    Frame &f = frame();
    f.clause = clause;
    f.clauseHere = true;
    f.afterTop = false;
    f.cases.clear();
    switch (clause) {
    case Clause::Select:
        f.itemParent = f.levelRoot;
        f.segment = segment(f.levelRoot, false);
        break;
    case Clause::Target:
        // A table target is one wherever it stands.
        f.itemParent = -1;
        f.segment = segment(-1, false);
        break;
    case Clause::Sort:
        // A sort item answers to the query it sorts, or to the window or aggregate (inside
        // any other parentheses) whose ORDER BY it is: to where that stands (a table
        // function's arguments are values).
        f.itemParent = f.level ? f.levelRoot : f.outerSegment;
        f.segment = segment(f.itemParent, false);
        break;
    case Clause::Window:
        f.itemParent = f.levelRoot;
        f.segment = segment(f.levelRoot, false);
        break;
    case Clause::Definition:
    case Clause::Using:
        f.itemParent = -1;
        f.segment = segment(-1, false);
        break;
    default:
        f.itemParent = -1;
        f.segment = segment(-1, true);
        break;
    }
}

int SqlClauseTracker::segment(int parent, bool isTainted)
{
    m_segments.push_back({parent, isTainted});
    return int(m_segments.size()) - 1;
}

bool SqlClauseTracker::tainted(int s) const
{
    for (; s >= 0; s = m_segments[std::size_t(s)].parent)
        if (m_segments[std::size_t(s)].tainted)
            return true;
    return false;
}

}  // namespace lumaro::report
