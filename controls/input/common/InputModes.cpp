/*
 * Looks up a stored AllowedKey in the mode table and applies that mode's key rule. CharList::build
 * fills the character list from WorryText, from a caller's list or from the table's fixed list.
 * keyPasses judges one typed character. changeFilter strips disallowed characters from a whole
 * text after a change and moves the caret with them. changeFilterActive and characterDisallowed
 * split that filter's decision, so callers can also ask whether filtering applies at all. Every
 * check reads the list as it was last built, so the list must be rebuilt whenever the mode or
 * WorryText changes.
 */
#include "controls/input/common/InputModes.h"

#include "platform/base/AnsiText.h"

namespace lumaro::input {

const InputMode *inputMode(std::int32_t value)
{
    // Negative values and values of 19 or more give nullptr. Each caller treats nullptr as no
    // rule: the list stays empty, keys pass and nothing is filtered.
    if (value < 0 || value >= std::int32_t(kInputModeTable.size()))
        return nullptr;
    return &kInputModeTable[std::size_t(value)];
}

void CharList::build(std::int32_t mode, const QString &worryText, std::u16string_view modeList)
{
    m_chars.clear();
    const InputMode *m = inputMode(mode);
    if (!m)
        return;
    // Modes 2 and 3 always take WorryText, even when a list is passed. Other modes prefer a
    // non-empty caller list over the table's list. For example, mode 4 with an empty modeList gets
    // the ten digits.
    if (m->keys == KeyRule::InWorryText || m->keys == KeyRule::NotInWorryText)
        m_chars = worryText;
    else if (!modeList.empty())
        m_chars = QString::fromUtf16(modeList.data(), qsizetype(modeList.size()));
    else
        m_chars = QString::fromUtf16(m->list.data(), qsizetype(m->list.size()));
}

bool CharList::contains(QChar c) const
{
    // A character without a code in the ANSI code page matches no list.
    if (c.unicode() >= 0x80 && !platform::fitsAnsi(QString(c)))
        return false;
    return m_chars.contains(c);
}

bool keyPasses(std::int32_t mode, const QString &worryText, const CharList &list, QChar c)
{
    const InputMode *m = inputMode(mode);
    if (!m)
        return true;
    switch (m->keys) {
    case KeyRule::All: return true;
    case KeyRule::NotApostrophe: return c != u'\'';
    case KeyRule::InWorryText: return !worryText.isEmpty() && list.contains(c);
    case KeyRule::NotInWorryText: return worryText.isEmpty() || !list.contains(c);
    case KeyRule::InList: return list.contains(c);
    }
    return true;
}

bool changeFilterActive(std::int32_t mode, const QString &worryText, const CharList &list)
{
    const InputMode *m = inputMode(mode);
    if (!m || m->keys == KeyRule::All || m->keys == KeyRule::NotApostrophe || list.isEmpty())
        return false;
    if ((m->keys == KeyRule::InWorryText || m->keys == KeyRule::NotInWorryText) && worryText.isEmpty())
        return false;
    return true;
}

bool characterDisallowed(std::int32_t mode, const CharList &list, QChar c)
{
    const InputMode *m = inputMode(mode);
    if (!m)
        return false;
    return m->keys == KeyRule::NotInWorryText ? list.contains(c) : !list.contains(c);
}

FilteredText changeFilter(std::int32_t mode, const QString &worryText, const CharList &list, const QString &text,
                          int caret)
{
    FilteredText out{text, caret};
    if (!changeFilterActive(mode, worryText, list))
        return out;
    // Walks from the end, so removing index b-1 never shifts the characters still to visit.
    // Example in mode 4 with "a1b" and caret 3: at b=3 'b' goes and the caret becomes 2; at b=1
    // 'a' goes and the caret becomes 1. The result is "1" with caret 1.
    for (int b = int(text.size()); b >= 1; --b) {
        if (!characterDisallowed(mode, list, text.at(b - 1)))
            continue;
        if (out.caret >= b)
            --out.caret;
        out.text.remove(b - 1, 1);
    }
    return out;
}

}  // namespace lumaro::input
