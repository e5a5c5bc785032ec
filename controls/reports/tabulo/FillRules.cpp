/*
 * Holds the standalone rules the workbook control's fill leans on: reading numbers out of texts,
 * rounding them, recognising directive prefixes and cutting directives into parts, naming template
 * copies and their folder, scaling pictures and turning values into text. The functions share no
 * state and may be called in any order. Failures surface as DispatchError with codes 6 (overflow),
 * 11 (division by zero), 13 (type mismatch) and 94 (null).
 */
#include "controls/reports/tabulo/FillRules.h"

#include "platform/base/LinkGuard.h"
#include "platform/com/Dispatch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <cmath>
#include <limits>

namespace lumaro::tabulo {

using com::DispatchError;

double leadingNumber(QStringView text)
{
    // Whitespace is dropped before parsing, so "1 2.5" reads as 12.5.
    QString kept;
    for (QChar c : text) {
        if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r')
            kept.append(c);
    }
    qsizetype i = 0;
    const qsizetype n = kept.size();
    QString number;
    if (i < n && (kept[i] == u'+' || kept[i] == u'-'))
        number.append(kept[i++]);
    bool digits = false;
    while (i < n && kept[i].isDigit() && kept[i].unicode() < 128) {
        number.append(kept[i++]);
        digits = true;
    }
    if (i < n && kept[i] == u'.') {
        number.append(kept[i++]);
        while (i < n && kept[i].isDigit() && kept[i].unicode() < 128) {
            number.append(kept[i++]);
            digits = true;
        }
    }
    // A lone sign or point, such as "+" or ".", has no digits and gives 0.
    if (!digits)
        return 0;
    if (i < n && (kept[i] == u'e' || kept[i] == u'E' || kept[i] == u'd' || kept[i] == u'D')) {
        qsizetype j = i + 1;
        QString exponent = QStringLiteral("e");
        if (j < n && (kept[j] == u'+' || kept[j] == u'-'))
            exponent.append(kept[j++]);
        const qsizetype start = j;
        while (j < n && kept[j].isDigit() && kept[j].unicode() < 128)
            exponent.append(kept[j++]);
        if (j > start)
            number.append(exponent);
    }
    bool ok = false;
    const double value = number.toDouble(&ok);
    return ok ? value : 0;
}

qint32 roundToLong(double value)
{
    // The range test runs on the rounded value, so 2147483647.4 passes while NaN and infinities
    // fail isfinite.
    const double rounded = std::nearbyint(value);  // the default rounding mode: halves to even
    if (!std::isfinite(rounded) || rounded < double(std::numeric_limits<qint32>::min()) ||
        rounded > double(std::numeric_limits<qint32>::max()))
        throw DispatchError(6, QStringLiteral("Overflow"));
    return qint32(rounded);
}

double textToNumber(QStringView text)
{
    const QString t = text.trimmed().toString();
    // "&HFF" gives 255. If the hex digits do not parse, the decimal parse below runs on the whole
    // text and throws 13.
    if (t.startsWith(QLatin1String("&H"), Qt::CaseInsensitive)) {
        bool ok = false;
        const qint64 v = t.mid(2).toLongLong(&ok, 16);
        if (ok)
            return double(v);
    }
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        throw DispatchError(13, QStringLiteral("Type mismatch: \"%1\" is not a number").arg(text));
    return v;
}

DirectiveKind singleRecordDirective(QStringView text)
{
    if (text.startsWith(u"inf:"))
        return DirectiveKind::Inf;
    if (text.startsWith(u"infh:"))
        return DirectiveKind::InfH;
    if (text.startsWith(u"pic:"))
        return DirectiveKind::Pic;
    return DirectiveKind::None;
}

bool isListDirective(QStringView text)
{
    return text.startsWith(u"infr:");
}

DirectiveParts splitDirective(DirectiveKind kind, QStringView text)
{
    DirectiveParts parts;
    // For infr: the whole rest after the five-character prefix is the field, and no record text is
    // set.
    if (kind == DirectiveKind::InfR) {
        parts.field = text.mid(5).toString();
        return parts;
    }
    // For "inf:3;Name", first is 5 and from is 4, so recordText is "3" and field is "Name".
    // Without ";", first is -1, recordText stays nullopt, and mid(0) makes the field the whole
    // text.
    const qsizetype first = text.indexOf(u';');
    const qsizetype from = kind == DirectiveKind::InfH ? 5 : 4;
    // Without ";" the record number cannot be cut out, and the field name is the whole text.
    if (first >= from)
        parts.recordText = text.mid(from, first - from).toString();
    if (kind != DirectiveKind::Pic) {
        parts.field = text.mid(first + 1).toString();
        return parts;
    }
    // For "pic:2;Photo;1", last is 11, giving field "Photo" and pictureText "1". With a single
    // ";", the field is an empty text rather than nullopt, and the picture text is what follows
    // it.
    const qsizetype last = text.lastIndexOf(u';');
    if (first >= 0 && last > first)
        parts.field = text.mid(first + 1, last - first - 1).toString();
    else
        parts.field = QString();
    parts.pictureText = text.mid(last + 1).toString();
    return parts;
}

std::optional<QString> templateBaseName(QStringView templatePath)
{
    // A path without "/" gives -1 + 1, which is the whole text. "dir/Rep.xls.bak" gives "Rep".
    const QStringView name = templatePath.mid(templatePath.lastIndexOf(u'/') + 1);
    const qsizetype dot = name.lastIndexOf(u".xls");
    if (dot < 0)
        return std::nullopt;
    return name.left(dot).toString();
}

QString templateCopyName(QStringView templatePath, const QString &baseName, const QDateTime &at)
{
    const QStringView name = templatePath.mid(templatePath.lastIndexOf(u'/') + 1);
    const qsizetype dot = name.lastIndexOf(u".xls");
    QString extension = QStringLiteral(".xls");
    if (dot >= 0) {
        const QStringView own = name.mid(dot);
        // "Rep.xlsx" keeps ".xlsx". "Rep.xls.bak" yields ".xls.bak" here and so falls back to
        // ".xls". HH makes the stamp 24-hour.
        if (own == u".xlsx" || own == u".xlsm")
            extension = own.toString();
    }
    return baseName + at.toString(QStringLiteral("yyyyMMddHHmmss")) + extension;
}

QString tempReportFolder()
{
    QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    // A relative XDG_CACHE_HOME is ignored, as the XDG rule requires.
    if (cache.isEmpty() || !QDir::isAbsolutePath(cache))
        cache = QDir::homePath() + QStringLiteral("/.cache");
    const QString folder = cache + QStringLiteral("/lumaro/TempReport");
    // The copies hold the database's data: for the user alone. Nothing is made through a
    // link the rule refuses; what stands in the way is named when the copy is made there.
    if (platform::makePathGuarded(QFileInfo(folder).path()) == 0)
        platform::makeFolderGuarded(folder, 0700);
    return folder;
}

double pictureScale(double pw, double ph, double cw, double ch)
{
    if (pw == 0 || ph == 0 || ch == 0)
        throw DispatchError(11, QStringLiteral("Division by zero"));
    // An 800 x 600 picture in a 400 x 400 cell is fitted by width: 400/800 = 0.5. A 300 x 600
    // picture is fitted by height: 400/600 ≈ 0.667.
    if (pw / ph >= cw / ch)
        return pw > cw ? cw / pw : 1.0;
    return ph > ch ? ch / ph : 1.0;
}

bool scalesHeightSeparately(QStringView version)
{
    // "11.0" gives true and "16.0" false. An empty or non-numeric version reads as 0 and gives
    // true.
    return leadingNumber(version) <= 11;
}

}  // namespace lumaro::tabulo

namespace lumaro::tabulo {

QString variantText(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        throw com::DispatchError(94, QStringLiteral("Invalid use of Null"));
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
    case QMetaType::Float: {
        // Fifteen significant digits; 1e20 becomes "1e+20" and then "1E+20".
        QString t = QString::number(value.toDouble(), 'g', 15);
        return t.replace(QLatin1String("e+"), QLatin1String("E+")).replace(QLatin1String("e-"), QLatin1String("E-"));
    }
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime: {
        const QDateTime at = value.toDateTime();
        // A date-time at exactly midnight is shown as a date only.
        return at.time() == QTime(0, 0) ? at.toString(QStringLiteral("yyyy-MM-dd"))
                                        : at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    default:
        return value.toString();
    }
}

}  // namespace lumaro::tabulo
