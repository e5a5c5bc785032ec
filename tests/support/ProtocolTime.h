#pragma once

namespace lumaro::test {

// A test that talks to a controller over a pseudo-terminal (the simulator, or the
// controller end the test plays itself) keeps the protocol's time: a reply within
// 500 ms, the 100 ms receive wait, the 300 ms scan tick. The program is right to give
// up on a reply that a starved simulator sends late, so such a test must not be
// starved by busy processes of normal priority beside it: this raises the scheduling
// priority of the whole test process (every thread, and every process and thread it
// starts afterwards, the simulator and the real program included, inherit it). Where
// that is not permitted (not root) it carries on at normal priority. Idempotent.
void keepProtocolTime();

}  // namespace lumaro::test
