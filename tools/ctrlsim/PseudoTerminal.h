#pragma once

#include <memory>
#include <string>

namespace lumaro::ctrlsim {

// The simulator's end of the line: a pseudo-terminal master in raw mode. The simulator
// also keeps one descriptor of the slave open, so the line survives every close of the
// slave by the program under test (which closes its port after each reply and opens it
// again for the next request) and the master never sees a hang-up.
class PseudoTerminal {
public:
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal &) = delete;
    PseudoTerminal &operator=(const PseudoTerminal &) = delete;

    // Nothing and the reason in error when the system cannot give one.
    static std::unique_ptr<PseudoTerminal> open(std::string &error);

    int master() const { return m_master; }
    const std::string &slaveName() const { return m_slaveName; }
    // Bytes written to the line that no one has read yet.
    int unreadBySlave() const;

private:
    PseudoTerminal() = default;

    int m_master = -1;
    int m_heldSlave = -1;
    std::string m_slaveName;
};

// Makes path a symbolic link to target, replacing a link that is already there (a stale
// one from an earlier run); anything else at path is left alone and refused.
bool createLink(const std::string &path, const std::string &target, std::string &error);
// Removes path if it is still a link to target.
void removeLink(const std::string &path, const std::string &target);

}  // namespace lumaro::ctrlsim
