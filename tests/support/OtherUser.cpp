#include "tests/support/OtherUser.h"

#include <cerrno>
#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

namespace lumaro::test {

bool OtherUser::available()
{
    return ::geteuid() == 0;
}

uid_t OtherUser::id()
{
    static const uid_t unused = [] {
        uid_t candidate = 61000;
        while (::getpwuid(candidate) || ::getgrgid(candidate))
            ++candidate;
        return candidate;
    }();
    return unused;
}

bool OtherUser::run(const std::function<bool()> &act)
{
    const uid_t user = id();
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        const bool switched = ::setgroups(0, nullptr) == 0 && ::setresgid(user, user, user) == 0
            && ::setresuid(user, user, user) == 0;
        ::_exit(switched && act() ? 0 : 1);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0)
        if (errno != EINTR)
            return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace lumaro::test
