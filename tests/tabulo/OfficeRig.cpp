/*
 * Sets up and tears down the test environment for office tests. The constructors start a private
 * Xvfb display and point the cache, message-log and temporary-folder variables into the rig's own
 * folder, saving each earlier value. The destructors put every saved value back and kill any
 * office the test left running. Offices are found either by the process ids passed to watch or by
 * scanning /proc for soffice command lines that name a folder.
 */
#include "OfficeRig.h"

#include "tests/support/XvfbServer.h"

#include "controls/reports/tabulo/office/OfficeProcess.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QSet>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QPainter>
#include <QThread>

#include <csignal>
#include <unistd.h>

namespace lumaro::test {
namespace {

// Records the name with its earlier value before overwriting it; a variable that was unset is
// saved as a null array, which the destructor reads as "unset it again".
void setEnv(QList<QPair<QByteArray, QByteArray>> &saved, const char *name, const QByteArray &value)
{
    saved.append({name, qgetenv(name)});
    qputenv(name, value);
}

}  // namespace

XvfbDisplay::XvfbDisplay()
{
    // Without -noreset the server resets when its last client leaves, and an office
    // started in that moment cannot open the display.
    QString problem;
    // A negative display number means Xvfb did not start; DISPLAY is then left alone and isValid
    // reports false.
    m_number = startXvfb(m_server, {QStringLiteral("-noreset")}, &problem);
    // Whether DISPLAY was set is kept apart from its value, since qgetenv gives an empty array
    // both when it is unset and when it is empty.
    m_hadPrevious = qEnvironmentVariableIsSet("DISPLAY");
    m_previous = qgetenv("DISPLAY");
    if (m_number >= 0)
        qputenv("DISPLAY", name().toLatin1());
}

XvfbDisplay::~XvfbDisplay()
{
    if (m_hadPrevious)
        qputenv("DISPLAY", m_previous);
    else
        qunsetenv("DISPLAY");
    if (m_server.state() != QProcess::NotRunning) {
        m_server.terminate();
        // The server gets 10 s to stop on SIGTERM, then is killed and given 5 s more.
        if (!m_server.waitForFinished(10'000)) {
            m_server.kill();
            m_server.waitForFinished(5'000);
        }
    }
}

OfficeRig::OfficeRig()
{
    setEnv(m_saved, "XDG_CACHE_HOME", m_dir.filePath(QStringLiteral("cache")).toUtf8());
    setEnv(m_saved, "LUMARO_MESSAGE_LOG", m_dir.filePath(QStringLiteral("messages.jsonl")).toUtf8());
    setEnv(m_saved, "TMPDIR", m_dir.path().toUtf8());
}

int OfficeRig::endOfficesUnder(const QString &folder)
{
    QSet<pid_t> groups;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool number = false;
        const pid_t pid = pid_t(entry.toInt(&number));
        if (!number)
            continue;
        QFile f(QStringLiteral("/proc/%1/cmdline").arg(entry));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QByteArray cmdline = f.readAll();
        // The command line is NUL-separated, so these checks are plain substring matches over all
        // of its arguments.
        if (!cmdline.contains("soffice") || !cmdline.contains(folder.toUtf8()) || !office::processAlive(pid))
            continue;
        const pid_t group = ::getpgid(pid);
        // Group 1 and the test's own group are skipped, so that kill(-group) can never reach init
        // or the test process itself.
        if (group > 1 && group != ::getpgrp())
            groups.insert(group);
    }
    for (pid_t group : groups)
        ::kill(-group, SIGKILL);
    // All groups share one 30 s deadline, and kill(-group, 0) succeeds while any member of the
    // group still exists.
    QDeadlineTimer deadline(30'000);
    for (pid_t group : groups) {
        while (::kill(-group, 0) == 0 && !deadline.hasExpired())
            QThread::msleep(50);
    }
    // An office ended by force leaves its pipes in the system's temporary folder.
    office::removeEndedOffices(folder);
    return int(groups.size());
}

OfficeRig::~OfficeRig()
{
    for (qint64 pid : m_pids) {
        if (!office::processAlive(pid))
            continue;
        // A test that failed half-way: its office goes with its launcher's group.
        const pid_t group = ::getpgid(pid_t(pid));
        if (group > 1 && group != ::getpgrp())
            ::kill(-group, SIGKILL);
        else
            ::kill(pid_t(pid), SIGKILL);
    }
    endOfficesUnder(m_dir.path());
    // Values are restored in reverse order, so a variable set twice ends up with the value it had
    // first.
    for (auto it = m_saved.crbegin(); it != m_saved.crend(); ++it) {
        if (it->second.isNull())
            qunsetenv(it->first.constData());
        else
            qputenv(it->first.constData(), it->second);
    }
}

QList<QJsonObject> OfficeRig::messages() const
{
    QList<QJsonObject> out;
    QFile f(m_dir.filePath(QStringLiteral("messages.jsonl")));
    if (!f.open(QIODevice::ReadOnly))
        return out;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (!line.trimmed().isEmpty())
            out.append(QJsonDocument::fromJson(line).object());
    }
    return out;
}

QString writePicture(const QString &path, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(0x30, 0x80, 0xC0));
    QPainter p(&image);
    p.fillRect(QRect(width / 4, height / 4, width / 2, height / 2), QColor(0xF0, 0xC0, 0x20));
    p.end();
    // 96 dots per inch divided by 0.0254 m per inch is about 3779.5, rounded to 3780.
    image.setDotsPerMeterX(3780);  // 96 dpi
    image.setDotsPerMeterY(3780);
    image.save(path, "PNG");
    return path;
}

}  // namespace lumaro::test
