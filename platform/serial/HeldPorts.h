#pragma once

namespace lumaro::platform {

// Which port object holds which port number, for the whole process. Windows refuses
// a second open of a COM port; pseudo-terminals opened by root do not, so the serial
// port objects keep this table themselves.
class HeldPorts {
public:
    // Claims the number for the holder; false when another holder has it.
    static bool claim(int portNumber, const void *holder);
    // Gives the number back if the holder has it.
    static void release(int portNumber, const void *holder);
    static bool isHeld(int portNumber);
};

}  // namespace lumaro::platform
