/*
 * Finds the bare "{1}" and "{2}" placeholders that stand as a compared or computed operand.
 * comparedPlaceholders turns the lexer's pieces into one token list: code pieces are split into
 * words, operator runs, parentheses and placeholders, each literal or quoted name becomes one
 * Value token, and comments are dropped so they never separate an operand from its neighbour. For
 * each placeholder it then checks the tokens on either side, widening outward one enclosing group
 * of parentheses at a time.
 */
#include "report/SqlOperands.h"

#include <array>

namespace lumaro::report {
namespace {

// Value is a whole literal or quoted name; Other is any single character that fits no other kind,
// such as "," or ";".
enum class TokenKind { Word, Operator, Open, Close, Other, Placeholder, Value };

struct Token {
    TokenKind kind;
    QStringView text;
    qsizetype offset;
};

// Words that make what follows them an operand: comparisons, lists compared with, and
// conditions.
constexpr std::array wordsBeforeOperand = {u"LIKE", u"ILIKE", u"SIMILAR", u"TO",     u"BETWEEN", u"IN",
                                           u"IS",   u"ANY",   u"ALL",     u"SOME",   u"WHERE",   u"ON",
                                           u"HAVING", u"WHEN", u"AND",    u"OR",     u"NOT",     u"ESCAPE"};
// Words that make what stands before them an operand. WHERE, ON and HAVING are not among
// them: "from {1} where" names a table.
constexpr std::array wordsAfterOperand = {u"LIKE", u"ILIKE", u"SIMILAR", u"BETWEEN", u"IN",
                                          u"IS",   u"AND",   u"OR",      u"NOT",     u"ESCAPE"};

template <std::size_t N>
bool isOneOf(const Token &t, const std::array<const char16_t *, N> &words)
{
    if (t.kind != TokenKind::Word)
        return false;
    for (const char16_t *word : words)
        if (t.text.compare(QStringView(word), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool isComparisonWord(const Token &t)
{
    return isOneOf(t, wordsBeforeOperand);
}

bool isOperatorChar(QChar c)
{
    return QStringView(u"+-*/<>=~!@#%^&|?").contains(c);
}

// Appends the tokens of one code piece. Offsets stay relative to the whole statement, so a
// Placeholder's offset is where its "{" stands in sql.
void tokenizeCode(QStringView sql, qsizetype start, qsizetype length, QList<Token> &out)
{
    qsizetype i = start;
    const qsizetype end = start + length;
    while (i < end) {
        const QChar c = sql.at(i);
        qsizetype j = i + 1;
        TokenKind kind = TokenKind::Other;
        if (c.isSpace()) {
            ++i;
            continue;
        }
        // The look-ahead is clipped at the piece's end, so a "{1}" split across two pieces is
        // never taken as a placeholder.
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
        }
        out.append({kind, sql.mid(i, j - i), i});
        i = j;
    }
}

// Whether the token before or after an operand makes it one of a comparison or a computation.
bool comparesBefore(const Token *t)
{
    return t && (t->kind == TokenKind::Operator || isOneOf(*t, wordsBeforeOperand));
}

bool comparesAfter(const Token *t)
{
    return t && (t->kind == TokenKind::Operator || isOneOf(*t, wordsAfterOperand));
}

}  // namespace

QSet<qsizetype> comparedPlaceholders(QStringView sql, const QList<SqlPiece> &pieces)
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
    // Yields nullptr outside the token list, so a placeholder at the start or end of the statement
    // simply has no neighbour on that side.
    const auto at = [&](qsizetype i) -> const Token * { return i >= 0 && i < tokens.size() ? &tokens[i] : nullptr; };
    QSet<qsizetype> compared;
    for (qsizetype k = 0; k < tokens.size(); ++k) {
        if (tokens[k].kind != TokenKind::Placeholder)
            continue;
        // The operand itself, then each group of parentheses around it (with the function
        // name before it), until one of them stands next to a comparison.
        qsizetype first = k, last = k;
        // Worked example, "coalesce({1}, 0) = x": the neighbours "(" and "," do not compare, so
        // the span widens to "(" … ")" and then takes in "coalesce". Its right neighbour "=" is an
        // operator, so the placeholder is recorded.
        for (;;) {
            if (comparesBefore(at(first - 1)) || comparesAfter(at(last + 1))) {
                compared.insert(tokens[k].offset);
                break;
            }
            // Walks back to the nearest unmatched "(". A nested group closed earlier, as in
            // "f(g(x), {1})", raises depth and is stepped over.
            int depth = 0;
            qsizetype open = first - 1;
            for (; open >= 0; --open) {
                if (tokens[open].kind == TokenKind::Close)
                    ++depth;
                else if (tokens[open].kind == TokenKind::Open && depth-- == 0)
                    break;
            }
            // No enclosing parenthesis remains, so the operand is not compared.
            if (open < 0)
                break;
            depth = 0;
            qsizetype close = last + 1;
            // With no matching ")", close ends at tokens.size() and at() yields no right
            // neighbour.
            for (; close < tokens.size(); ++close) {
                if (tokens[close].kind == TokenKind::Open)
                    ++depth;
                else if (tokens[close].kind == TokenKind::Close && depth-- == 0)
                    break;
            }
            first = open;
            last = close;
            // A comparison word such as IN is left outside the span, so on the next pass it counts
            // as the neighbour that compares, as in "in ({1})".
            if (const Token *before = at(open - 1); before && before->kind == TokenKind::Word && !isComparisonWord(*before))
                first = open - 1;
        }
    }
    return compared;
}

}  // namespace lumaro::report
