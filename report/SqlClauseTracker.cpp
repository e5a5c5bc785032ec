#include "report/SqlClauseTracker.h"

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
    return QStringView(u"+-*/<>=~!@#%^&|?:").contains(c);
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
        } else if (isSqlWordChar(c)) {
            kind = TokenKind::Word;
            while (j < end && isSqlWordChar(sql.at(j)))
                ++j;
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
    u"WHERE",  u"HAVING", u"SET",   u"VALUES",  u"RETURNING", u"OUTPUT",    u"LIMIT",  u"OFFSET",
    u"FETCH",  u"WINDOW", u"ROWS",  u"RANGE",   u"GROUPS",    u"USING",     u"UNION",  u"INTERSECT",
    u"EXCEPT", u"MINUS",  u"DELETE", u"INSERT", u"MERGE",     u"TRUNCATE", u"QUALIFY", u"DO",
    u"EXEC",   u"EXECUTE", u"CALL", u"DECLARE", u"IF",        u"WHILE",     u"RETURN", u"PRINT"};
// Words that compare or test what stands beside them.
constexpr std::array comparisonWords = {u"AND",  u"OR",      u"NOT",      u"IS",      u"IN",     u"LIKE",
                                        u"ILIKE", u"SIMILAR", u"BETWEEN", u"ANY",     u"ALL",    u"SOME",
                                        u"EXISTS", u"OPERATOR", u"ESCAPE", u"ISNULL", u"NOTNULL", u"OVERLAPS",
                                        u"GLOB",  u"REGEXP",  u"RLIKE",   u"MATCH",   u"CONTAINS", u"FREETEXT"};
// Operators of arithmetic, text joining and casts; every other operator compares or tests.
constexpr std::array arithmeticOperators = {u"+", u"-", u"*", u"/", u"%", u"||", u"::"};

}  // namespace

SqlClauseTracker::SqlClauseTracker(QStringView sql, const QList<SqlPiece> &pieces)
{
    const QList<Token> tokens = tokenize(sql, pieces);
    endStatement();
    QStringView previousWord;
    for (qsizetype k = 0; k < tokens.size(); ++k) {
        const Token &t = tokens[k];
        if (frame().afterTop) {
            // TOP n or TOP (n): a count, not a name.
            frame().afterTop = false;
            if (t.kind == TokenKind::Placeholder) {
                m_found.push_back({t.offset, Clause::Other, frame().segment});
                continue;
            }
            if (t.kind == TokenKind::Open) {
                open(false);
                enter(Clause::Other);
                continue;
            }
        }
        switch (t.kind) {
        case TokenKind::Placeholder:
            m_found.push_back({t.offset, frame().clause, frame().segment});
            break;
        case TokenKind::Word:
            word(t.text, previousWord);
            break;
        case TokenKind::Operator:
            if (!isOneOf(t.text, arithmeticOperators))
                taint();
            break;
        case TokenKind::Open: {
            const bool subquery = k + 1 < tokens.size() && tokens[k + 1].kind == TokenKind::Word &&
                                  (is(tokens[k + 1].text, u"SELECT") || is(tokens[k + 1].text, u"WITH"));
            open(subquery);
            break;
        }
        case TokenKind::Close:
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
        if (f.clause == Clause::Select || f.clause == Clause::Target)
            slot = NameSlot::Name;
        else if (f.clause == Clause::Sort)
            slot = NameSlot::Sort;
        m_slots.insert(f.offset, tainted(f.segment) ? NameSlot::None : slot);
    }
}

NameSlot SqlClauseTracker::slotAt(qsizetype offset) const
{
    return m_slots.value(offset, NameSlot::None);
}

void SqlClauseTracker::word(QStringView w, QStringView previous)
{
    Frame &f = frame();
    if (is(w, u"SELECT")) {
        enter(Clause::Select);
    } else if (is(w, u"WITH")) {
        enter(Clause::With);
    } else if (is(w, u"FROM")) {
        // IS [NOT] DISTINCT FROM compares; inside parentheses FROM belongs to a function
        // such as EXTRACT, SUBSTRING or TRIM.
        if (is(previous, u"DISTINCT"))
            taint();
        else if (f.level)
            enter(Clause::Target);
    } else if (is(w, u"JOIN") || is(w, u"UPDATE") || is(w, u"INTO") || is(w, u"TABLE")) {
        enter(Clause::Target);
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
    } else if (isOneOf(w, otherClauseWords)) {
        enter(Clause::Other);
    } else if (isOneOf(w, comparisonWords)) {
        taint();
    }
}

void SqlClauseTracker::open(bool subquery)
{
    Frame inner;
    const Frame &outer = frame();
    inner.clause = outer.clause;
    inner.segment = outer.segment;
    inner.itemParent = outer.itemParent;
    inner.levelRoot = outer.levelRoot;
    if (subquery) {
        // The SELECT list of a subquery answers to where the subquery stands: beside a
        // comparison or in a condition its names would be compared, at any depth below.
        int parent = -1;
        switch (outer.clause) {
        case Clause::Select:
            parent = outer.segment;
            break;
        case Clause::Target:
        case Clause::Sort:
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
    if (f.clauseHere && f.cases.empty())
        f.segment = segment(f.itemParent, f.clause != Clause::Select && f.clause != Clause::Target &&
                                              f.clause != Clause::Sort);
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
    case Clause::Sort:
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
