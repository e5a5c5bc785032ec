#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QSocketNotifier;

namespace lumaro::platform {

// Tells when a port link in the links folder may have changed: a link created,
// removed, renamed or replaced (also by one of the same name), or the folder itself
// made, removed or moved. It watches the folder through the kernel (inotify), so
// nothing is read while nothing changes. While the folder does not exist, the nearest
// folder above it that does is watched, down to the folder once it is made.
//
// Lives on the thread that calls it; the notices come through that thread's loop.
class PortLinkWatch : public QObject {
    Q_OBJECT
public:
    explicit PortLinkWatch(QObject *parent = nullptr);
    ~PortLinkWatch() override;

    // Watches this folder from now on (another one than before counts as a change).
    // Costs nothing when it is the folder watched already.
    void follow(const QString &folder);
    // Whether anything changed since the last call, taking in what the kernel has
    // reported by now (one read that does not wait).
    bool takeChanges();

signals:
    // The kernel reported a change; takeChanges then says true.
    void changed();

private:
    void readEvents();
    void watchFolder();
    void unwatch();

    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
    QString m_folder;
    int m_folderWatch = -1;
    // While the folder is missing: the watch on the nearest folder above it that
    // exists, and the name in it on the way down to the folder.
    int m_aboveWatch = -1;
    QByteArray m_awaitedName;
    bool m_changed = false;
};

}  // namespace lumaro::platform
