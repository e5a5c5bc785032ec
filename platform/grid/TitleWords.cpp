/*
 * Compares column titles with table words in one of four ways, and strips plain spaces from both
 * ends of a text.
 */
#include "platform/grid/TitleWords.h"

namespace lumaro::platform {

bool TitleMatches(QStringView title, TitleMatch match, QStringView word)
{
    switch (match) {
    case TitleMatch::Is:
        return title == word;
    case TitleMatch::EndsWith:
        return title.endsWith(word);
    case TitleMatch::BeginsWith:
        return title.startsWith(word);
    case TitleMatch::Contains:
        return title.contains(word);
    }
    // Reached only for a value outside the four named matches, which then matches nothing.
    return false;
}

QStringView TrimBlanks(QStringView text)
{
    while (!text.isEmpty() && text.front() == u' ')
        text = text.sliced(1);
    while (!text.isEmpty() && text.back() == u' ')
        text.chop(1);
    return text;
}

}  // namespace lumaro::platform
