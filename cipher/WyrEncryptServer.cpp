/*
 * Exposes the WyrEncrypt server with clsEncrypt bound under that name.
 */
#include "cipher/clsEncrypt.h"
#include "platform/com/ComServer.h"

LUMARO_COM_SERVER("WyrEncrypt", lumaro::com::bindClass<lumaro::cipher::clsEncrypt>("clsEncrypt"))
