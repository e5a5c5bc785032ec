#include "report/SqlClauseTracker.h"

#include <algorithm>
#include <array>

namespace lumaro::report {
namespace {

enum class TokenKind { Word, Operator, Open, Close, Comma, Semicolon, Placeholder, Value, Other };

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

void tokenizeCode(QStringView sql, qsizetype start, qsizetype length, QList<Token> &out)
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
        } else if (isSqlWordChar(c)) {
            kind = TokenKind::Word;
            while (j < end && isSqlWordChar(sql.at(j)))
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

QList<Token> tokenize(QStringView sql, const QList<SqlPiece> &pieces)
{
    QList<Token> tokens;
    for (const SqlPiece &p : pieces) {
        switch (p.kind) {
        case SqlPieceKind::Code:
            tokenizeCode(sql, p.start, p.length, tokens);
            break;
        case SqlPieceKind::LineComment:
        case SqlPieceKind::BlockComment:
            break;
        default:
            tokens.append({TokenKind::Value, sql.mid(p.start, p.length), p.start});
            break;
        }
    }
    return tokens;
}

template <std::size_t N>
bool isOneOf(QStringView word, const std::array<const char16_t *, N> &words)
{
    for (const char16_t *w : words)
        if (word.compare(QStringView(w), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool is(QStringView word, const char16_t *keyword)
{
    return word.compare(QStringView(keyword), Qt::CaseInsensitive) == 0;
}

// Words after which the text stands in a condition, a filter or a list of values, or in a
// clause of no name slot.
constexpr std::array otherClauseWords = {
    u"WHERE",  u"HAVING",  u"SET",    u"VALUES",  u"RETURNING", u"OUTPUT",   u"LIMIT",   u"OFFSET",
    u"FETCH",  u"WINDOW",  u"ROWS",   u"RANGE",   u"GROUPS",    u"USING",    u"DELETE",  u"INSERT",
    u"MERGE",  u"TRUNCATE", u"QUALIFY", u"DO",    u"EXEC",      u"EXECUTE",  u"CALL",    u"DECLARE",
    u"IF",     u"WHILE",   u"RETURN", u"PRINT",   u"INTO",      u"TABLE",    u"FOR",     u"CREATE",
    u"ALTER",  u"DROP",    u"LOCK",   u"GRANT",   u"REVOKE",    u"COPY"};
// Words that start another member of a set operation.
constexpr std::array setOperationWords = {u"UNION", u"INTERSECT", u"EXCEPT", u"MINUS"};
// Words after "(" that make the parentheses a statement of their own.
constexpr std::array statementWords = {u"SELECT", u"WITH", u"INSERT", u"UPDATE", u"DELETE", u"MERGE"};
// WITH before these words is part of a type or a clause, no list of common table expressions.
constexpr std::array withPartners = {u"TIME", u"ORDINALITY", u"TIES", u"CHECK", u"LOCAL", u"CASCADED"};
// The words before TABLE in a statement that makes or changes the table it names.
constexpr std::array tableVerbs = {u"CREATE", u"TEMP", u"TEMPORARY", u"UNLOGGED", u"ALTER", u"LOCK", u"TRUNCATE"};
// Words after which a table target's name comes.
constexpr std::array targetWords = {u"FROM", u"JOIN", u"UPDATE", u"INTO", u"TABLE", u"APPLY", u"ONLY"};
// Words after which an item of a SELECT list, or an argument of a function in it, comes.
constexpr std::array itemStartWords = {u"SELECT", u"DISTINCT", u"ALL", u"THEN", u"ELSE"};
// Words that compare or test what stands beside them.
constexpr std::array comparisonWords = {u"AND",  u"OR",      u"NOT",      u"IS",      u"IN",     u"LIKE",
                                        u"ILIKE", u"SIMILAR", u"BETWEEN", u"ANY",     u"ALL",    u"SOME",
                                        u"EXISTS", u"OPERATOR", u"ESCAPE", u"ISNULL", u"NOTNULL", u"OVERLAPS",
                                        u"GLOB",  u"REGEXP",  u"RLIKE",   u"MATCH",   u"CONTAINS", u"FREETEXT",
                                        u"NULLIF", u"COLLATE"};
// Operators of arithmetic, text joining and casts; every other operator compares or tests.
constexpr std::array arithmeticOperators = {u"+", u"-", u"*", u"/", u"%", u"||", u"::"};
// Operators before an item: what follows "::" is a type, no item.
constexpr std::array itemOperators = {u"+", u"-", u"*", u"/", u"%", u"||"};

bool isWordOf(const Token *t, const char16_t *keyword)
{
    return t && t->kind == TokenKind::Word && is(t->text, keyword);
}

template <std::size_t N>
bool isWordIn(const Token *t, const std::array<const char16_t *, N> &words)
{
    return t && t->kind == TokenKind::Word && isOneOf(t->text, words);
}

bool isWordLike(const Token &t)
{
    return t.kind == TokenKind::Word || t.kind == TokenKind::Value || t.kind == TokenKind::Placeholder;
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
    return t.kind == TokenKind::Word || t.kind == TokenKind::Placeholder;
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
qsizetype nameStart(const QList<Token> &tokens, qsizetype k)
{
    qsizetype first = k;
    for (;;) {
        if (first > 0 && touches(tokens[first - 1], tokens[first]) && isNamePart(tokens[first - 1]))
            first -= 1;
        else if (first > 1 && isDot(&tokens[first - 1]) && isNamePart(tokens[first - 2]))
            first -= 2;
        else
            return first;
    }
}

qsizetype nameEnd(const QList<Token> &tokens, qsizetype k)
{
    qsizetype last = k;
    for (;;) {
        if (last + 1 < tokens.size() && touches(tokens[last], tokens[last + 1]) && isNamePart(tokens[last + 1]))
            last += 1;
        else if (last + 2 < tokens.size() && isDot(&tokens[last + 1]) && isNamePart(tokens[last + 2]))
            last += 2;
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

// Where the tokens beside a placeholder let it stand as a name: as a SELECT-list item (or
// an argument of a function there), as a table target, as a sort item.
struct Place {
    bool item = false, target = false, sort = false;
};

Place placeBetween(const Token *before, const Token *after, bool afterTopOperand, bool level)
{
    // Followed by "(" a name is a function's (but for the column list of INSERT INTO), by a
    // literal a type's, by "[" subscripted.
    const bool open = after && after->kind == TokenKind::Open;
    const bool plainAfter = !after || !(after->kind == TokenKind::Value || after->text == u"[" || open);
    const bool operatorBefore = before && before->kind == TokenKind::Operator && isOneOf(before->text, itemOperators);
    const bool listBefore = !before || before->kind == TokenKind::Comma || before->kind == TokenKind::Open;
    Place p;
    // An item starts the list, follows a comma, an arithmetic operator, a "(" or a CASE arm,
    // or (inside a function) the FROM of EXTRACT, SUBSTRING or TRIM.
    p.item = plainAfter && !isWordOf(after, u"COLLATE") &&
             (listBefore || operatorBefore || afterTopOperand || isWordIn(before, itemStartWords) ||
              (!level && isWordOf(before, u"FROM")));
    p.target = (plainAfter || (open && isWordOf(before, u"INTO"))) &&
               (listBefore || isWordIn(before, targetWords));
    // A sort item may also follow the item it sorts, as its direction (ORDER BY kwh {1}).
    const bool itemBefore = before && (before->kind == TokenKind::Word || before->kind == TokenKind::Value ||
                                       before->kind == TokenKind::Close);
    p.sort = plainAfter && (listBefore || operatorBefore || itemBefore);
    return p;
}

// Where the placeholder at k may stand as a name, read from the tokens around the whole
// name it belongs to (s.{1}, {1}.kwh).
Place placeOf(const QList<Token> &tokens, qsizetype k, bool afterTopOperand, bool level)
{
    const Token &t = tokens[k];
    const Token *before = k > 0 ? &tokens[k - 1] : nullptr;
    const Token *after = k + 1 < tokens.size() ? &tokens[k + 1] : nullptr;
    // A word or literal written against a placeholder makes one word with it.
    if ((before && touches(*before, t) && isWordLike(*before)) || (after && touches(t, *after) && isWordLike(*after)))
        return {};
    // A placeholder alone in [...] (a bracketed name where "[" is read as code) stands where
    // the brackets stand.
    if (before && after && before->text == u"[" && after->text == u"]")
        return placeBetween(k > 1 ? &tokens[k - 2] : nullptr, k + 2 < tokens.size() ? &tokens[k + 2] : nullptr,
                            afterTopOperand, level);
    const qsizetype i = nameStart(tokens, k) - 1, j = nameEnd(tokens, k);
    // Two placeholders in one qualified name ({1}.{2}) make one name of two values.
    for (qsizetype n = i + 1; n < j; ++n)
        if (n != k && tokens[n].kind == TokenKind::Placeholder)
            return {};
    const Token *beforeName = i >= 0 ? &tokens[i] : nullptr;
    const Token *afterName = j < tokens.size() ? &tokens[j] : nullptr;
    // "*" after a dot is every column (s.*), no multiplication; a word written against
    // another placeholder, or after a dot (s.all), is a name, no keyword.
    static const Token star{TokenKind::Other, u"*", 0}, name{TokenKind::Word, u"_", 0};
    if (beforeName && beforeName->text == u"*" && i > 0 && isDot(&tokens[i - 1]))
        beforeName = &star;
    else if (i >= 0 && (gluedToPlaceholder(tokens, i) || (beforeName->kind == TokenKind::Word && i > 0 && isDot(&tokens[i - 1]))))
        beforeName = &name;
    return placeBetween(beforeName, afterName, afterTopOperand, level);
}

}  // namespace

SqlClauseTracker::SqlClauseTracker(QStringView sql, const QList<SqlPiece> &pieces)
{
    const QList<Token> tokens = tokenize(sql, pieces);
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
                m_found.push_back({t.offset, Clause::Other, frame().segment});
                topOperandEnded = true;
                continue;
            }
            if (t.kind == TokenKind::Open) {
                open(false);
                enter(Clause::Other);
                frame().topOperand = true;
                continue;
            }
            topOperandEnded = t.kind == TokenKind::Word || t.kind == TokenKind::Value;
        }
        switch (t.kind) {
        case TokenKind::Placeholder: {
            const Place place = placeOf(tokens, k, afterTopOperand, frame().level);
            const Clause c = frame().clause;
            const bool inPlace = (c == Clause::Select && place.item) || (c == Clause::Target && place.target) ||
                                 (c == Clause::Sort && place.sort);
            m_found.push_back({t.offset, inPlace ? c : Clause::Other, frame().segment});
            break;
        }
        case TokenKind::Word:
            // A word written against a placeholder is part of one name with it, and a word
            // after a dot is a name (s.from): no keyword.
            if (!gluedToPlaceholder(tokens, k) && !isDot(before))
                word(t.text, previousWord, after && after->kind == TokenKind::Word ? after->text : QStringView());
            break;
        case TokenKind::Operator:
            if (!isOneOf(t.text, arithmeticOperators))
                taint();
            break;
        case TokenKind::Open:
            // OVER (...) after a call's ")" is its window; over(...) elsewhere is a call.
            open(isWordIn(after, statementWords),
                 isWordOf(before, u"OVER") && k > 1 && tokens[k - 2].kind == TokenKind::Close);
            // type(...) after "::" or AS holds the type's modifiers.
            if (typeBefore(tokens, k)) {
                frame().clause = Clause::Other;
                frame().segment = segment(-1, true);
            }
            break;
        case TokenKind::Close:
            topOperandEnded = frame().topOperand;
            // name(...) 'text' is a typed literal: what stood in the parentheses were the
            // type's modifiers.
            if (after && after->kind == TokenKind::Value)
                for (std::size_t i = frame().firstFound; i < m_found.size(); ++i)
                    m_found[i].clause = Clause::Other;
            close();
            break;
        case TokenKind::Comma:
            comma();
            break;
        case TokenKind::Semicolon:
            endStatement();
            break;
        case TokenKind::Value:
        case TokenKind::Other:
            break;
        }
        previousWord = t.kind == TokenKind::Word ? t.text : QStringView();
    }
    for (const Found &f : m_found) {
        NameSlot slot = NameSlot::None;
        if (f.clause == Clause::Select)
            slot = NameSlot::Name;
        else if (f.clause == Clause::Target)
            slot = NameSlot::Table;
        else if (f.clause == Clause::Sort)
            slot = NameSlot::Sort;
        m_slots.insert(f.offset, tainted(f.segment) ? NameSlot::None : slot);
    }
}

NameSlot SqlClauseTracker::slotAt(qsizetype offset) const
{
    return m_slots.value(offset, NameSlot::None);
}

void SqlClauseTracker::word(QStringView w, QStringView previous, QStringView next)
{
    Frame &f = frame();
    if (is(w, u"SELECT")) {
        enter(Clause::Select);
    } else if (is(w, u"WITH")) {
        if (!isOneOf(next, withPartners))
            enter(Clause::With);
    } else if (is(w, u"FROM")) {
        // IS [NOT] DISTINCT FROM compares; inside parentheses FROM belongs to a function
        // such as EXTRACT, SUBSTRING or TRIM.
        if (is(previous, u"DISTINCT"))
            taint();
        else if (f.level)
            enter(Clause::Target);
    } else if (is(w, u"JOIN") || is(w, u"APPLY")) {
        enter(Clause::Target);
    } else if (is(w, u"UPDATE")) {
        // FOR UPDATE locks rows; ON CONFLICT DO UPDATE sets them.
        enter(is(previous, u"FOR") || is(previous, u"DO") || is(previous, u"KEY") ? Clause::Other : Clause::Target);
    } else if (is(w, u"INTO")) {
        // INSERT INTO and MERGE INTO name the table written, SELECT ... INTO the one made.
        enter(Clause::Target);
    } else if (is(w, u"TABLE")) {
        // TABLE t as a query of its own, and the table that CREATE, ALTER, LOCK or TRUNCATE
        // TABLE makes or changes; DROP TABLE takes a list of names.
        enter(previous.isEmpty() || isOneOf(previous, setOperationWords) || isOneOf(previous, tableVerbs) ||
                      is(previous, u"ALL") || is(previous, u"DISTINCT")
                  ? Clause::Target
                  : Clause::Other);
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
    } else if (isOneOf(w, otherClauseWords)) {
        enter(Clause::Other);
    } else if (isOneOf(w, comparisonWords)) {
        taint();
    }
}

void SqlClauseTracker::open(bool subquery, bool window)
{
    Frame inner;
    const Frame &outer = frame();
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
        int parent = -1;
        switch (outer.clause) {
        case Clause::Unknown:
        case Clause::Target:
        case Clause::With:
            parent = outer.levelRoot;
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
    } else if (outer.clause == Clause::Target) {
        // The parentheses after a FROM, JOIN or APPLY target hold a function's arguments (or
        // the column list of INSERT INTO): values.
        inner.clause = Clause::Other;
        inner.segment = segment(-1, true);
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
    if (!f.clauseHere || !f.cases.empty())
        return;
    // The next item of the list, taken as the first was: an aggregate's sort items are
    // values after a comma too.
    const bool values = f.clause == Clause::Sort ? !f.level && !f.window
                                                 : f.clause != Clause::Select && f.clause != Clause::Target;
    f.segment = segment(f.itemParent, values);
}

void SqlClauseTracker::endStatement()
{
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
        // A sort item answers to the query it sorts, or to the window of a SELECT-list item;
        // an aggregate's ORDER BY (inside any other parentheses) orders values.
        f.itemParent = f.level ? f.levelRoot : f.outerSegment;
        f.segment = segment(f.itemParent, !f.level && !f.window);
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
