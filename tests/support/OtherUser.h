#pragma once

#include <functional>
#include <sys/types.h>
#include <vector>

namespace lumaro::test {

// Another local user, played by a child process of the test that switches to a user id
// no account has (setresuid, which needs root, as the tests run) and does there what
// the test asks: makes files, folders, FIFOs and links of its own in a shared folder of
// the test's, or runs the program's code as that user. No account or system setting is
// touched; the child's own group is the user id, and it has no other groups unless it is
// put in one (a team's group that several such users share).
class OtherUser {
public:
    // The `index`-th user id above 60000 that no account has: distinct users for
    // distinct indexes.
    explicit OtherUser(int index = 0);

    static bool available();  // whether this process may switch users (root)
    uid_t uid() const { return m_uid; }

    // The same user, also a member of `group` when it runs.
    OtherUser inGroup(gid_t group) const;

    // Runs `work` in a child process as this user; true when the child switched and the
    // work returned true. The child ends with _exit and leaves nothing running.
    bool run(const std::function<bool()> &work) const;

private:
    uid_t m_uid = 0;
    std::vector<gid_t> m_groups;
};

}  // namespace lumaro::test
