/*
 * Declares the Memora COM server, exposing the MemoTextBox control class as MemoTextBox.
 */
#include "controls/input/memora/MemoTextBox.h"
#include "platform/com/ComServer.h"

LUMARO_COM_SERVER("Memora", lumaro::com::bindClass<lumaro::input::MemoTextBox>("MemoTextBox"))
