#pragma once

#include <QString>
#include <QStringList>

namespace lumaro::history {

// The data logger's settings as the section "Maintenance Record" holds them: texts as
// stored, with the defaults for missing or empty keys, and values beyond the dialog's
// ranges (written by hand) brought into them as the dialog would.
struct LoggerSettings {
    QString readInterval;  // "10"; a leading number above 60 reads "60"
    bool autoSaving = false;
    QString filePath;      // the program's own folder when empty
    QString hours;         // "0" and "1" when both are missing; one missing stays ""
    QString minutes;
    QString lineCount;     // "32000", kept within 1000..60000
    QString sizeLimit;     // "30", kept within 1..50
};

extern const QString kLoggerSection;

LoggerSettings ReadLoggerSettings();

// The read-interval rule: a text whose leading number is above 60 becomes "60".
QString ClampedReadInterval(const QString &text);
// The OK clamps of the line count and the size limit: below the least the least, above
// the most the most; a text within the range stays as typed.
QString ClampedLineCount(const QString &text);
QString ClampedSizeLimit(const QString &text);

// The settings key of a station's tick: its name, unless that names one of the seven
// setting keys or begins with the marker that keeps such names apart ("站点:"), in
// which case the marker goes before it. Names in older files read as before.
QString StationTickKey(const QString &station);

}  // namespace lumaro::history
