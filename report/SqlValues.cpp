#include "report/SqlValues.h"

#include "report/SqlKeywords.h"

#include <algorithm>
#include <optional>

namespace lumaro::report {
namespace {

bool isNameCodePoint(char32_t c)
{
    return QChar::isLetter(c) || QChar::isDigit(c) || c == U'_' || c == U'.';
}

// digits[.digits][e[+-]digits], or .digits: a number as the servers read one.
bool isNumber(QStringView word)
{
    qsizetype i = 0, digits = 0;
    const auto run = [&] {
        qsizetype n = 0;
        while (i < word.size() && word.at(i) >= u'0' && word.at(i) <= u'9') {
            ++i;
            ++n;
        }
        return n;
    };
    digits += run();
    if (i < word.size() && word.at(i) == u'.') {
        ++i;
        digits += run();
    }
    if (digits == 0)
        return false;
    if (i < word.size() && (word.at(i) == u'e' || word.at(i) == u'E')) {
        ++i;
        if (i < word.size() && (word.at(i) == u'+' || word.at(i) == u'-'))
            ++i;
        if (run() == 0)
            return false;
    }
    return i == word.size();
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

struct ListRules {
    bool names = false;
    bool sorting = false;
    SqlServer server = SqlServer::Unknown;
    SqlServer keywords = SqlServer::Unknown;  // whose reserved words are no names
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
            if (m_rules.server == SqlServer::PostgreSQL || m_rules.server == SqlServer::MySQL)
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
            end = numberEnd(m_i + 1);
            if (!isNumber(m_v.mid(m_i + 1, end - m_i - 1)))
                return false;
            name = false;
        } else if (c.isDigit() || c == u'.') {
            end = numberEnd(m_i);
            if (isNumber(m_v.mid(m_i, end - m_i)) && (end == m_v.size() || !isNameCodePoint(m_v.at(end).unicode()))) {
                name = false;
            } else {
                end = wordEnd(m_i);
                if (!nameWord(m_v.mid(m_i, end - m_i)))
                    return false;
            }
        } else {
            // On SQL Server a temporary table's name starts with "#" or "##".
            qsizetype from = m_i;
            if (m_rules.server == SqlServer::SqlServer)
                while (from < m_v.size() && from - m_i < 2 && m_v.at(from) == u'#')
                    ++from;
            end = wordEnd(from);
            if (end == from || !nameWord(m_v.mid(from, end - from)))
                return false;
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

    // A name written without quotes: no part of it that is no qualifier (before a dot) is a
    // reserved word, which the server would read as a keyword.
    bool nameWord(QStringView word) const
    {
        const QList<QStringView> parts = word.split(u'.');
        // MySQL, and a server that may read as MySQL does, reserve words of their own.
        const bool mysql = m_rules.server == SqlServer::MySQL || m_rules.server == SqlServer::Unknown;
        return !isReservedWord(parts.last(), m_rules.keywords) && !(mysql && isMySqlReservedWord(parts.last()));
    }

    // The end of a number from `from`: digits, a point, an exponent with its sign.
    qsizetype numberEnd(qsizetype from) const
    {
        qsizetype j = from;
        while (j < m_v.size()) {
            const QChar c = m_v.at(j);
            const bool exponentSign = (c == u'+' || c == u'-') && j > from &&
                                      (m_v.at(j - 1) == u'e' || m_v.at(j - 1) == u'E');
            if (!(c.isDigit() || c == u'.' || c == u'e' || c == u'E' || exponentSign))
                break;
            ++j;
        }
        return j;
    }

    // The end of the run of name characters (whole code points) from `from`.
    qsizetype wordEnd(qsizetype from) const
    {
        qsizetype j = from;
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
        const qsizetype end = wordEnd(m_i);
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

// Whether the value holds a character that MySQL or MariaDB read as code where the other
// servers do not: a backslash escapes inside "..." and '...', "#" starts a comment, "`" quotes.
bool readAsMySql(QStringView value, SqlServer server)
{
    return (server == SqlServer::Unknown || server == SqlServer::MySQL) &&
           (value.contains(u'\\') || value.contains(u'#') || value.contains(u'`'));
}

// The words of a text, split at blanks and tabs.
QList<QStringView> blankWords(QStringView text)
{
    QList<QStringView> words;
    for (const QStringView w : text.split(u' ', Qt::SkipEmptyParts))
        for (const QStringView part : w.split(u'\t', Qt::SkipEmptyParts))
            words.append(part);
    return words;
}

// ASC or DESC, then NULLS FIRST or NULLS LAST, at least one of them, with blanks or tabs.
bool isDirection(QStringView value)
{
    const QList<QStringView> words = blankWords(value);
    const auto is = [&](qsizetype i, const char16_t *word) {
        return i < words.size() && words.at(i).compare(QStringView(word), Qt::CaseInsensitive) == 0;
    };
    qsizetype i = 0;
    if (is(0, u"ASC") || is(0, u"DESC"))
        i = 1;
    if (is(i, u"NULLS") && (is(i + 1, u"FIRST") || is(i + 1, u"LAST")))
        i += 2;
    return i > 0 && i == words.size();
}

bool sameWords(const QList<QStringView> &words, std::initializer_list<const char16_t *> phrase)
{
    if (words.size() != qsizetype(phrase.size()))
        return false;
    qsizetype i = 0;
    for (const char16_t *w : phrase)
        if (words.at(i++).compare(QStringView(w), Qt::CaseInsensitive) != 0)
            return false;
    return true;
}

// Types whose name is several words, each of which a server may reserve alone.
bool isTypeOfWords(const QList<QStringView> &words)
{
    static const std::initializer_list<const char16_t *> phrases[] = {
        {u"double", u"precision"},         {u"character", u"varying"},          {u"char", u"varying"},
        {u"bit", u"varying"},              {u"national", u"character"},         {u"national", u"char"},
        {u"national", u"character", u"varying"}, {u"national", u"char", u"varying"}, {u"nchar", u"varying"}};
    return std::any_of(std::begin(phrases), std::end(phrases), [&](const auto &p) { return sameWords(words, p); });
}

// The modifiers of a type: "(" numbers (or MAX) separated by commas ")", blanks and tabs
// around them.
bool isTypeModifiers(QStringView text)
{
    if (text.size() < 2 || text.front() != u'(' || text.back() != u')')
        return false;
    for (const QStringView item : text.mid(1, text.size() - 2).split(u',')) {
        const QList<QStringView> words = blankWords(item);
        if (words.size() != 1)
            return false;
        const QStringView w = words.first();
        if (!(std::all_of(w.begin(), w.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }) ||
              w.compare(u"max", Qt::CaseInsensitive) == 0))
            return false;
    }
    return true;
}

// One type: its name (one name, or a type of several words), its modifiers, and after time or
// timestamp WITH or WITHOUT TIME ZONE.
bool isTypeName(QStringView value, ListRules rules)
{
    // The modifiers start at the first "(" outside a quoted name.
    qsizetype open = -1;
    QChar quote;
    for (qsizetype i = 0; i < value.size() && open < 0; ++i) {
        const QChar c = value.at(i);
        if (!quote.isNull())
            quote = c == quote ? QChar() : quote;
        else if (c == u'"')
            quote = c;
        else if (c == u'[')
            quote = u']';
        else if (c == u'(')
            open = i;
    }
    const qsizetype close = open < 0 ? -1 : value.indexOf(u')', open);
    if (open >= 0 && close < 0)
        return false;
    const QStringView name = open < 0 ? value : value.left(open);
    QList<QStringView> rest = open < 0 ? QList<QStringView>() : blankWords(value.mid(close + 1));
    QList<QStringView> nameWords = blankWords(name);
    // WITH or WITHOUT TIME ZONE: after the modifiers, or after the name where there are none.
    QList<QStringView> &zoneIn = open < 0 ? nameWords : rest;
    bool zone = false;
    if (zoneIn.size() >= 3 && zoneIn.at(zoneIn.size() - 2).compare(u"time", Qt::CaseInsensitive) == 0 &&
        zoneIn.back().compare(u"zone", Qt::CaseInsensitive) == 0 &&
        (zoneIn.at(zoneIn.size() - 3).compare(u"with", Qt::CaseInsensitive) == 0 ||
         zoneIn.at(zoneIn.size() - 3).compare(u"without", Qt::CaseInsensitive) == 0)) {
        zoneIn.resize(zoneIn.size() - 3);
        zone = true;
    }
    if (!rest.isEmpty() || (open >= 0 && !isTypeModifiers(value.mid(open, close - open + 1))))
        return false;
    if (zone)
        return sameWords(nameWords, {u"time"}) || sameWords(nameWords, {u"timestamp"});
    if (isTypeOfWords(nameWords))
        return true;
    return ListReader(name, rules).oneName();
}

}  // namespace

bool isBracketName(QStringView value)
{
    if (value.trimmed().isEmpty())
        return false;
    for (const char32_t c : value.toUcs4())
        if (!QChar::isLetter(c) && !QChar::isDigit(c) && c != U'_' && c != U' ')
            return false;
    return true;
}

bool isDataList(QStringView value, SqlServer server)
{
    return !readAsMySql(value, server) && ListReader(value, {false, false, server, server}).plain();
}

bool isNameList(QStringView value, NameSlot slot, SqlServer server, SqlServer keywords)
{
    if (readAsMySql(value, server))
        return false;
    switch (slot) {
    case NameSlot::None:
        return false;
    case NameSlot::Table:
    case NameSlot::Single:
        return ListReader(value, {true, false, server, keywords}).oneName();
    case NameSlot::Direction:
        // A direction and nothing else: no sort item of its own.
        return isDirection(value);
    case NameSlot::Nulls:
        return sameWords(blankWords(value), {u"first"}) || sameWords(blankWords(value), {u"last"});
    case NameSlot::Type:
        return isTypeName(value, {true, false, server, keywords});
    case NameSlot::Name:
    case NameSlot::Sort:
        break;
    }
    return ListReader(value, {true, slot == NameSlot::Sort, server, keywords}).plain();
}

bool isNamePart(QStringView value)
{
    for (const char32_t c : value.toUcs4())
        if (!QChar::isLetter(c) && !QChar::isDigit(c) && c != U'_')
            return false;
    return true;
}

QList<qsizetype> listItemStarts(QStringView value)
{
    QList<qsizetype> starts;
    bool atStart = true;
    QChar quote;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (!quote.isNull()) {
            if (c == quote || (quote == u'[' && c == u']'))
                quote = QChar();
            continue;
        }
        if (c == u',') {
            atStart = true;
        } else if (c != u' ' && c != u'\t') {
            if (atStart)
                starts.append(i);
            atStart = false;
            if (c == u'\'' || c == u'"' || c == u'[')
                quote = c;
        }
    }
    return starts;
}

}  // namespace lumaro::report
