#include "app/monitoring/PortEntry.h"

#include <gtest/gtest.h>

namespace lumaro::monitoring {
namespace {

TEST(PortEntry, SplitsIntoPortNumberAndBaud)
{
    struct Case {
        const char *entry;
        int portNumber;
        const char *baud;
    };
    const Case cases[] = {
        {"COM12,19200", 12, "19200"},
        {"COM1,9600", 1, "9600"},
        {"COM3", 0, "COM3"},             // no comma: no number, the whole entry as baud
        {"", 0, ""},
        {"COMx,9600", 0, "9600"},
        {" COM3,9600", 3, "9600"},       // blanks around the number are read over
        {"COM 3 ,9600", 3, "9600"},
        {"com3,9600", 0, "9600"},        // only upper-case COM is taken out
        {"COMCOM5,9600", 5, "9600"},     // every COM goes
        {"3,4800", 3, "4800"},
        {"COM,9600", 0, "9600"},
        {"COM3,", 3, ""},
        {"COM3,9600,N", 3, "9600,N"},    // only the first comma splits
        {"COM-2,9600", -2, "9600"},
        {"COM2.5,9600", 2, "9600"},      // rounded half to even
        {"COM3.5,9600", 4, "9600"},
        {"COM99999999999,9600", 0, "9600"},  // does not fit 32 bits
        {",9600", 0, "9600"},
    };
    for (const auto &c : cases) {
        const QString entry = QString::fromLatin1(c.entry);
        EXPECT_EQ(GetPortNumber(entry), c.portNumber) << c.entry;
        EXPECT_EQ(GetBaud(entry), QString::fromLatin1(c.baud)) << c.entry;
    }
}

}  // namespace
}  // namespace lumaro::monitoring
