/*
 * Registers ChoosaList under that name in the COM server Pickora.
 */
#include "controls/input/pickora/ChoosaList.h"
#include "platform/com/ComServer.h"

LUMARO_COM_SERVER("Pickora", lumaro::com::bindClass<lumaro::input::ChoosaList>("ChoosaList"))
