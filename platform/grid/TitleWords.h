#pragma once

#include <QStringView>

namespace lumaro::platform {

// How a column title is compared with a word of a classification table.
enum class TitleMatch { Is, EndsWith, BeginsWith, Contains };

bool TitleMatches(QStringView title, TitleMatch match, QStringView word);

// The text without blanks at either end; tabs and full-width spaces stay.
QStringView TrimBlanks(QStringView text);

}  // namespace lumaro::platform
