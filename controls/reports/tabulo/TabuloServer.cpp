#include "controls/reports/tabulo/Tabulo.h"
#include "platform/com/ComServer.h"

// Registers the Tabulo control class with the COM server under the name Tabulo.
LUMARO_COM_SERVER("Tabulo", lumaro::com::bindClass<lumaro::tabulo::Tabulo>("Tabulo"))
