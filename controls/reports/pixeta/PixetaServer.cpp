/*
 * Registers iPixeta under that name in the COM server Pixeta.
 */
#include "controls/reports/pixeta/iPixeta.h"
#include "platform/com/ComServer.h"

LUMARO_COM_SERVER("Pixeta", lumaro::com::bindClass<lumaro::reports::iPixeta>("iPixeta"))
