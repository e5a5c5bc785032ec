/*
 * Walks a path one part at a time, opening each part with O_PATH in the folder handle of the last
 * frame, so nothing is looked up again by name. m_rest holds the parts still to walk as a stack,
 * with the next one last. A followed link puts its target's parts in front of them, and an
 * absolute target restarts at the root. The walk ends at the last part: its name is left in m_leaf
 * and the folder holding it is the last frame.
 */
#include "platform/base/PathWalk.h"

namespace lumaro::platform::pathwalk {

PathWalk::Outcome PathWalk::walk(bool followLast)
{
    // Only the first call starts at the root. again() comes back here with frames still held and
    // resumes from the folder reached.
    if (m_frames.empty() && !start())
        return Outcome::Failed;
    while (!m_rest.empty()) {
        if (m_judgement)
            return Outcome::Refused;
        QByteArray part = std::move(m_rest.back());
        m_rest.pop_back();
        const bool last = m_rest.empty();
        // Empty parts come from doubled or trailing slashes. "/a/" splits into "", "a", "", and
        // that final empty part fails with EISDIR, since a path ending in a folder has no last
        // part to hand back.
        if (part.isEmpty() || part == ".") {
            if (last)
                return fail(EISDIR);
            continue;
        }
        if (part == "..") {
            // Popping returns to the folder handle already held rather than looking anything up by
            // name; at the root, ".." stays at the root.
            if (m_frames.size() > 1)
                m_frames.pop_back();
            if (last)
                return fail(EISDIR);
            continue;
        }
        Fd entry(::openat(folder(), part.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (!entry.isOpen()) {
            // A missing last part is reached rather than failed: its name is left in m_leaf for
            // the caller to create.
            if (last && errno == ENOENT) {
                m_leaf = part;
                return Outcome::Reached;
            }
            if (errno == ENOENT && !m_makeMode)
                m_missing = part;
            if (errno == ENOENT && m_makeMode && ++m_made <= kMaxMade) {
                // Made here, or by someone else meanwhile: looked at again either way.
                if (::mkdirat(folder(), part.constData(), *m_makeMode) != 0 && errno != EEXIST)
                    return fail(errno);
                // The part goes back on the stack so the new folder is opened, stat'ed and judged
                // like any other.
                m_rest.push_back(std::move(part));
                continue;
            }
            return fail(errno);
        }
        struct stat st {};
        if (::fstat(entry.get(), &st) != 0)
            return fail(errno);
        if (S_ISLNK(st.st_mode) && (!last || followLast)) {
            if (const Outcome o = follow(entry, st, part); o != Outcome::Reached)
                return o;
            continue;
        }
        if (last) {
            m_leaf = part;
            return Outcome::Reached;
        }
        if (!S_ISDIR(st.st_mode))
            return fail(ENOTDIR);
        push(std::move(entry), st, part);
        if (m_judgement)
            return Outcome::Refused;
    }
    return fail(EISDIR);
}

bool PathWalk::start()
{
    QByteArray path = QFile::encodeName(m_path);
    if (path.isEmpty()) {
        m_error = ENOENT;
        return false;
    }
    if (!path.startsWith('/')) {
        // The physical current folder: the folders above it are walked too.
        char cwd[PATH_MAX];
        if (!::getcwd(cwd, sizeof cwd)) {
            m_error = errno;
            return false;
        }
        path = QByteArray(cwd) + '/' + path;
    }
    if (!restartAtRoot())
        return false;
    pushParts(path);
    return true;
}

bool PathWalk::restartAtRoot()
{
    Fd root(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat st {};
    if (!root.isOpen() || ::fstat(root.get(), &st) != 0) {
        m_error = errno;
        return false;
    }
    m_frames.clear();
    push(std::move(root), st, {});
    return true;
}

PathWalk::Outcome PathWalk::follow(const Fd &link, const struct stat &st, const QByteArray &name)
{
    if (!linkTrustedHere(st.st_uid)) {
        if (m_judge)
            m_judgement = QStringLiteral("the link %1 belongs to %2 and lies in a folder other users may write to")
                              .arg(QDir(folderName(m_frames.back())).filePath(QFile::decodeName(name)),
                                   ownerName(st.st_uid));
        return Outcome::Refused;
    }
    // The count runs over the whole walk, including walks resumed through again(), since m_links
    // is never reset.
    if (++m_links > kMaxLinks)
        return fail(ELOOP);
    // The target is read from the link that was judged, not looked up again by name.
    char target[PATH_MAX];
    const ssize_t n = ::readlinkat(link.get(), "", target, sizeof target);
    if (n < 0)
        return fail(errno);
    // readlinkat cuts a long target short without an error, so a result that fills the whole
    // buffer counts as too long; an empty target names nothing.
    if (n == 0 || std::size_t(n) >= sizeof target)
        return fail(n == 0 ? ENOENT : ENAMETOOLONG);
    const QByteArray text(target, n);
    if (text.startsWith('/') && !restartAtRoot())
        return Outcome::Failed;
    // A relative target is walked from the folder that holds the link, since the frames are left
    // as they are.
    pushParts(text);
    return Outcome::Reached;
}

}  // namespace lumaro::platform::pathwalk
