#include "platform/serial/PortLinkWatch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>

#include <cerrno>
#include <sys/inotify.h>
#include <unistd.h>
#include <utility>

namespace lumaro::platform {
namespace {

// In the links folder: every way a link comes, goes or is replaced (a new link of
// the same name comes as a rename or as a removal and a creation), and the end of the
// folder itself.
constexpr std::uint32_t kFolderEvents =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
// Above a missing links folder: the next folder on the way down appears, or this one
// goes.
constexpr std::uint32_t kAboveEvents = IN_CREATE | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
constexpr std::uint32_t kWatchEnded = IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED;

// A folder that keeps appearing and going while the watch is set up is given up on
// after this many rounds; the watch then reports a change at every call.
constexpr int kSetUpRounds = 8;

int addWatch(int fd, const QString &folder, std::uint32_t events)
{
    return inotify_add_watch(fd, QFile::encodeName(folder).constData(), events);
}

bool isMissing(int error)
{
    return error == ENOENT || error == ENOTDIR;
}

}  // namespace

PortLinkWatch::PortLinkWatch(QObject *parent)
    : QObject(parent)
{
    m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd < 0)
        return;
    m_notifier = new QSocketNotifier(qintptr(m_fd), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        readEvents();
        if (m_changed)
            emit changed();
    });
}

PortLinkWatch::~PortLinkWatch()
{
    delete std::exchange(m_notifier, nullptr);
    if (m_fd >= 0)
        ::close(m_fd);
}

void PortLinkWatch::follow(const QString &folder)
{
    const QString cleaned = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    const bool watching = m_folderWatch >= 0 || m_aboveWatch >= 0;
    if (cleaned == m_folder && watching)
        return;
    // Links read in another folder say nothing about this one.
    if (!m_folder.isEmpty() && cleaned != m_folder)
        m_changed = true;
    m_folder = cleaned;
    watchFolder();
}

bool PortLinkWatch::takeChanges()
{
    // Without a watch nothing can be known to be unchanged.
    if (m_folderWatch < 0 && m_aboveWatch < 0)
        return true;
    readEvents();
    return std::exchange(m_changed, false);
}

void PortLinkWatch::readEvents()
{
    if (m_fd < 0)
        return;
    alignas(inotify_event) char buffer[4096];
    bool rewatch = false;
    while (true) {
        const ssize_t length = ::read(m_fd, buffer, sizeof buffer);
        if (length <= 0)
            break;
        for (ssize_t at = 0; at < length;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
            at += ssize_t(sizeof(inotify_event) + event->len);
            if (event->mask & IN_Q_OVERFLOW) {
                m_changed = true;
                rewatch = true;
            } else if (m_folderWatch >= 0 && event->wd == m_folderWatch) {
                m_changed = true;
                rewatch = rewatch || (event->mask & kWatchEnded);
            } else if (m_aboveWatch >= 0 && event->wd == m_aboveWatch) {
                rewatch = rewatch || (event->mask & kWatchEnded)
                    || (event->len > 0 && m_awaitedName == event->name);
            }
        }
    }
    if (!rewatch)
        return;
    const bool hadFolder = m_folderWatch >= 0;
    watchFolder();
    // A folder that has appeared brings links where there were none.
    if (!hadFolder && m_folderWatch >= 0)
        m_changed = true;
}

void PortLinkWatch::watchFolder()
{
    unwatch();
    if (m_fd < 0 || m_folder.isEmpty())
        return;
    for (int round = 0; round < kSetUpRounds; ++round) {
        m_folderWatch = addWatch(m_fd, m_folder, kFolderEvents);
        if (m_folderWatch >= 0 || !isMissing(errno))
            return;
        QString below = m_folder;
        QString above = QFileInfo(below).path();
        while (true) {
            m_aboveWatch = addWatch(m_fd, above, kAboveEvents);
            if (m_aboveWatch >= 0)
                break;
            if (!isMissing(errno) || above == below)
                return;
            below = above;
            above = QFileInfo(below).path();
        }
        m_awaitedName = QFile::encodeName(QFileInfo(below).fileName());
        // Made between the two calls: its creation came before the watch above it.
        if (!QFileInfo(below).isDir())
            return;
        unwatch();
    }
}

void PortLinkWatch::unwatch()
{
    for (int *watch : {&m_folderWatch, &m_aboveWatch}) {
        if (*watch >= 0)
            inotify_rm_watch(m_fd, *watch);
        *watch = -1;
    }
    m_awaitedName.clear();
}

}  // namespace lumaro::platform
