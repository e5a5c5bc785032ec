/*
 * Reads the logger's settings from the ini section, filling in defaults for empty keys and
 * bringing hand-written values into the dialog's ranges. Numbers are judged by their leading
 * number, and a text that is already in range is returned unchanged, so the stored text survives.
 * It also builds the ini key for a station's tick so that it cannot collide with a setting key.
 */
#include "app/history/LoggerSettings.h"

#include "app/core/NumberText.h"
#include "app/core/Settings.h"
#include "platform/base/ProgramFolder.h"

#include <QDir>
#include <algorithm>
#include <cmath>

namespace lumaro::history {
namespace {

const QString kTickMarker = QStringLiteral("站点:");
// A station named like one of these would otherwise share that setting's ini entry.
const char *const kSettingKeys[] = {"Read Interval", "Auto Saving", "File Path", "Save Interval H",
                                    "Save Interval M", "Line Count", "Temporary"};

QString value(const char *key)
{
    return core::GetIniString(kLoggerSection, QLatin1String(key));
}

// Returns the bound as text when it is crossed, else the text as given: the line count "500" gives
// "1000", "70000" gives "60000", and "32000" stays.
QString clamped(const QString &text, double least, double most)
{
    const double n = core::LenientNumber(text);
    if (n < least)
        return QString::number(least);
    if (n > most)
        return QString::number(most);
    return text;
}

// Hand-written hours or minutes beyond what the spinner can show come back at its ends.
QString clampedSpin(const QString &text, int most)
{
    // Empty stays empty, so an hours or minutes value that is missing on its own stays "".
    if (text.isEmpty())
        return text;
    // Rounded half-even before the check: hours "5.5" rounds to 6, which gives "5"; "-1" gives
    // "0".
    const long long n = core::RoundHalfEven(core::LenientNumber(text));
    if (n < 0 || n > most)
        return QString::number(std::clamp<long long>(n, 0, most));
    return text;
}

}  // namespace

const QString kLoggerSection = QStringLiteral("Maintenance Record");

QString ClampedReadInterval(const QString &text)
{
    // Only an upper bound is applied: "90" gives "60", while "0" stays.
    return core::LenientNumber(text) > 60 ? QStringLiteral("60") : text;
}

QString ClampedLineCount(const QString &text)
{
    return clamped(text, 1000, 60000);
}

QString ClampedSizeLimit(const QString &text)
{
    return clamped(text, 1, 50);
}

LoggerSettings ReadLoggerSettings()
{
    LoggerSettings s;
    s.readInterval = value("Read Interval");
    if (s.readInterval.isEmpty())
        s.readInterval = QStringLiteral("10");
    s.readInterval = ClampedReadInterval(s.readInterval);
    // The setting is on only when the value rounds to exactly 1: "1.4" is on, "2" is off.
    s.autoSaving = core::RoundHalfEven(core::LenientNumber(value("Auto Saving"))) == 1;
    s.filePath = value("File Path");
    if (s.filePath.isEmpty())
        s.filePath = QDir::toNativeSeparators(platform::programFolder());
    s.hours = value("Save Interval H");
    s.minutes = value("Save Interval M");
    // Defaults apply only when both are empty.
    if (s.hours.isEmpty() && s.minutes.isEmpty()) {
        s.hours = QStringLiteral("0");
        s.minutes = QStringLiteral("1");
    }
    s.hours = clampedSpin(s.hours, 5);
    s.minutes = clampedSpin(s.minutes, 59);
    s.lineCount = value("Line Count");
    if (s.lineCount.isEmpty())
        s.lineCount = QStringLiteral("32000");
    s.lineCount = ClampedLineCount(s.lineCount);
    s.sizeLimit = value("Temporary");
    if (s.sizeLimit.isEmpty())
        s.sizeLimit = QStringLiteral("30");
    s.sizeLimit = ClampedSizeLimit(s.sizeLimit);
    return s;
}

QString StationTickKey(const QString &station)
{
    for (const char *key : kSettingKeys)
        if (station.trimmed().compare(QLatin1String(key), Qt::CaseInsensitive) == 0)
            return kTickMarker + station;
    // A name that already begins with the marker gets a second one. "站点:Line Count" as a station
    // name therefore becomes "站点:站点:Line Count" and stays apart from the key of the station "Line
    // Count".
    if (station.startsWith(kTickMarker))
        return kTickMarker + station;
    return station;
}

}  // namespace lumaro::history
