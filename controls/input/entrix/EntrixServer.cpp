/*
 * Declares the Entrix COM server, exposing the Entrix control class as Entrix.
 */
#include "controls/input/entrix/Entrix.h"
#include "platform/com/ComServer.h"

LUMARO_COM_SERVER("Entrix", lumaro::com::bindClass<lumaro::input::Entrix>("Entrix"))
