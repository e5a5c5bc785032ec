/*
 * Picks user ids that no account uses and runs work in a forked child that switches to that id.
 * The parent gets the child's exit status.
 */
#include "tests/support/OtherUser.h"

#include <cerrno>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace lumaro::test {

OtherUser::OtherUser(int index)
{
    uid_t candidate = 60000;
    // found starts at -1, so index 0 stops at the first id from 60000 with neither a passwd nor a
    // group entry, and index 1 at the second.
    for (int found = -1;; ++candidate) {
        if (::getpwuid(candidate) == nullptr && ::getgrgid(candidate) == nullptr && ++found == index)
            break;
    }
    m_uid = candidate;
}

OtherUser OtherUser::inGroup(gid_t group) const
{
    OtherUser member = *this;
    member.m_groups.push_back(group);
    return member;
}

bool OtherUser::available()
{
    return ::geteuid() == 0;
}

bool OtherUser::run(const std::function<bool()> &work) const
{
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        // Groups are set before the user id, because after setresuid the child may no longer
        // change them. umask 022 gives the work's files a known mode.
        const gid_t group = m_uid;
        const bool switched = ::setgroups(m_groups.size(), m_groups.data()) == 0 && ::setresgid(group, group, group) == 0
            && ::setresuid(m_uid, m_uid, m_uid) == 0;
        ::umask(022);
        ::_exit(switched && work() ? 0 : 1);
    }
    int status = 0;
    // Waits again when a signal interrupts the wait; any other error counts as failure.
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace lumaro::test
