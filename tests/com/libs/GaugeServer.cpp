/*
 * Exposes Gauge as ComTestGauge.Gauge, with registration exports that trace.
 */
#include "Gauge.h"
#include "TracedExports.h"

LUMARO_COM_CLASSES("ComTestGauge", lumaro::com::bindClass<Gauge>("Gauge"))
TRACED_COM_EXPORTS()
