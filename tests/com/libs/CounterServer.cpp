/*
 * Binds Counter as class Counter in the ComTestCounter server library.
 */
#include "Counter.h"
#include "TracedExports.h"

LUMARO_COM_CLASSES("ComTestCounter", lumaro::com::bindClass<Counter>("Counter"))
TRACED_COM_EXPORTS()
