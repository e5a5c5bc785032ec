#include "report/TemplatePath.h"

#include "report/ReportError.h"

#include <QDir>

namespace lumaro::report {

QString templatePathIn(const QString &programFolder, const QString &name)
{
    const QString reportFolder = QDir::cleanPath(QDir(programFolder).filePath(QStringLiteral("report")));
    const QString normalized = QString(name).replace(u'\\', u'/');
    const QStringList parts = normalized.split(u'/');
    if (name.isEmpty() || QDir::isAbsolutePath(normalized) || parts.contains(QStringLiteral("..")))
        throw ReportError(75, QStringLiteral("The template \"%1\" must be a file in the folder %2").arg(name, reportFolder));
    const QString path = QDir::cleanPath(reportFolder + u'/' + normalized);
    if (!path.startsWith(reportFolder + u'/'))
        throw ReportError(75, QStringLiteral("The template \"%1\" must be a file in the folder %2").arg(name, reportFolder));
    return path;
}

}  // namespace lumaro::report
