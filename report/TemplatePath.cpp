#include "report/TemplatePath.h"

#include "platform/base/ObeyedFile.h"
#include "report/ReportError.h"

#include <QDir>
#include <unistd.h>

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
    // The template's statements run with the user's database login: one that another
    // user could have written ends the run here, before any connection is made. A missing
    // one is the office's to report, as before.
    const platform::ObeyedOpen judged = platform::openObeyed(path);
    if (judged.fd >= 0)
        ::close(judged.fd);
    if (judged.refusal)
        throw ReportError(75, *judged.refusal);
    return path;
}

}  // namespace lumaro::report
