/*
 * Splits a port entry at its first comma into a port number and a baud text.
 */
#include "app/monitoring/PortEntry.h"

#include "app/core/NumberText.h"

#include <limits>

namespace lumaro::monitoring {

int GetPortNumber(QStringView entry)
{
    const qsizetype comma = entry.indexOf(u',');
    if (comma < 0)
        return 0;
    QString number = entry.left(comma).toString();
    // Removes every "COM", so "COM12" leaves "12".
    number.remove(QStringLiteral("COM"), Qt::CaseSensitive);
    const auto value = core::StrictNumber(number);
    if (!value)
        return 0;
    // Half to even: 12.5 gives 12, 13.5 gives 14.
    const long long rounded = core::RoundHalfEven(*value);
    // A value outside the int range gives 0, the same as text that is no number.
    if (rounded < std::numeric_limits<int>::min() || rounded > std::numeric_limits<int>::max())
        return 0;
    return static_cast<int>(rounded);
}

QString GetBaud(QStringView entry)
{
    const qsizetype comma = entry.indexOf(u',');
    // For "COM7,9600" this gives "9600".
    return (comma < 0 ? entry : entry.mid(comma + 1)).toString();
}

}  // namespace lumaro::monitoring
