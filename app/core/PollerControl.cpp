/*
 * Holds the process-wide poller pointer. Poller returns whatever SetPoller last stored, or nullptr
 * before that.
 */
#include "app/core/PollerControl.h"

namespace lumaro::core {
namespace {
PollerControl *g_poller = nullptr;
}

PollerControl *Poller()
{
    return g_poller;
}

void SetPoller(PollerControl *poller)
{
    g_poller = poller;
}

}  // namespace lumaro::core
