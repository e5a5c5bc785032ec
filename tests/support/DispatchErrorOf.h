#pragma once

#include "platform/com/Dispatch.h"

#include <QtGlobal>

namespace lumaro::test {

// The error number a call raised as a DispatchError, 0 when it raised none.
template <typename F>
qint32 errorOf(F &&f)
{
    try {
        f();
    } catch (const com::DispatchError &e) {
        return e.number();
    }
    return 0;
}

}  // namespace lumaro::test
