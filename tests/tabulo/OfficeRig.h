#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace lumaro::test {

// A display of its own for the office tests: an Xvfb server on a free display number,
// named in DISPLAY while it lives, so the office runs --invisible and can show windows.
class XvfbDisplay {
public:
    XvfbDisplay();
    ~XvfbDisplay();
    bool isValid() const { return m_number >= 0; }
    QString name() const { return QStringLiteral(":%1").arg(m_number); }

private:
    QProcess m_server;
    int m_number = -1;
    QByteArray m_previous;
    bool m_hadPrevious = false;
};

// Everything an office test sets up and takes down: its display, a private folder for the
// template copies (XDG_CACHE_HOME) and for the offices' profiles (TMPDIR), a message log
// for the boxes shown inside the control library, and the office processes it saw, which
// it ends if a failing test left them.
class OfficeRig {
public:
    OfficeRig();
    ~OfficeRig();

    bool displayReady() const { return m_display.isValid(); }
    QString displayName() const { return m_display.name(); }
    QString dir() const { return m_dir.path(); }
    QString file(const QString &name) const { return m_dir.filePath(name); }
    QString copiesFolder() const { return m_dir.filePath(QStringLiteral("cache/lumaro/TempReport")); }
    // The message boxes shown so far (title and text).
    QList<QJsonObject> messages() const;
    // An office process to end at the latest when the rig goes.
    void watch(qint64 pid) { m_pids.append(pid); }
    // Ends every office whose command line names a path under the folder (its profile lies
    // there when TMPDIR pointed there) and removes their profiles and pipes; returns how
    // many offices it found.
    int endOfficesUnder(const QString &folder);

private:
    XvfbDisplay m_display;
    QTemporaryDir m_dir;
    QList<qint64> m_pids;
    QList<QPair<QByteArray, QByteArray>> m_saved;
};

// The pictures a test places: a plain PNG of the given size at 96 dpi.
QString writePicture(const QString &path, int width, int height);

}  // namespace lumaro::test
