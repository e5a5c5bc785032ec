#include "Counter.h"
#include "platform/com/ComServer.h"

// Its type library promises a member that Counter does not have.
LUMARO_COM_SERVER("ComTestBadBinding", lumaro::com::bindClass<Counter>("Counter"))
