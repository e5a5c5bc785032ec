/*
 * Converts twips to pixels and back, rounding half away from zero.
 */
#include "platform/grid/Twips.h"

#include <cmath>

namespace lumaro::platform {

int twipsToPixels(int twips, int dpi)
{
    // A zero or negative dpi means 96, so 30 twips give 2 pixels.
    if (dpi <= 0)
        dpi = kStandardDpi;
    return static_cast<int>(std::lround(static_cast<double>(twips) * dpi / kTwipsPerInch));
}

int pixelsToTwips(int pixels, int dpi)
{
    if (dpi <= 0)
        dpi = kStandardDpi;
    return static_cast<int>(std::lround(static_cast<double>(pixels) * kTwipsPerInch / dpi));
}

}  // namespace lumaro::platform
