#pragma once

namespace lumaro::platform {

// Window layouts are measured in twips (1440 to the inch); at the usual 96 dpi a
// pixel is 15 twips. Both directions round to the nearest whole unit.
inline constexpr int kTwipsPerInch = 1440;
inline constexpr int kStandardDpi = 96;

int twipsToPixels(int twips, int dpi = kStandardDpi);
int pixelsToTwips(int pixels, int dpi = kStandardDpi);

}  // namespace lumaro::platform
