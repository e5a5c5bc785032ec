#pragma once

#include <functional>
#include <sys/types.h>

namespace lumaro::test {

// Another local user, played by a child process that switches to a user id no account
// has. Switching needs root, as the tests run; no account is made.
class OtherUser {
public:
    // Whether the test can play another user (it runs as root).
    static bool available();
    // The user id the child takes: one that no account in the user database has.
    static uid_t id();
    // Runs `act` in a child process as that user (its user and group ids, no other
    // groups); true when the child switched and `act` returned true. The child is a
    // fork of a process with threads: `act` should make plain system calls on paths
    // encoded before.
    static bool run(const std::function<bool()> &act);
};

}  // namespace lumaro::test
