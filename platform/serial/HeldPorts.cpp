/*
 * Keeps one process-wide map from port number to holder. claim inserts or confirms an entry,
 * release erases only the caller's own entry, and isHeld checks whether the number is present.
 */
#include "platform/serial/HeldPorts.h"

#include <map>

namespace lumaro::platform {
namespace {

// All serial port objects live on the user-interface thread.
std::map<int, const void *> &table()
{
    static std::map<int, const void *> holders;
    return holders;
}

}  // namespace

bool HeldPorts::claim(int portNumber, const void *holder)
{
    const auto [it, inserted] = table().emplace(portNumber, holder);
    // A repeated claim by the same holder succeeds and leaves the entry unchanged.
    return inserted || it->second == holder;
}

void HeldPorts::release(int portNumber, const void *holder)
{
    const auto it = table().find(portNumber);
    if (it != table().end() && it->second == holder)
        table().erase(it);
}

bool HeldPorts::isHeld(int portNumber)
{
    return table().contains(portNumber);
}

}  // namespace lumaro::platform
