#pragma once
// Window measures in twips (1/1440 inch) against pixels at a given
// horizontal dots per inch, and BGR colour numbers (0x00BBGGRR).

#include <cmath>

namespace platform {

inline int twipsToPx(double twips, double dpi) { return int(std::lround(twips * dpi / 1440.0)); }
inline double pxToTwips(int px, double dpi) { return px * 1440.0 / dpi; }

// A BGR colour number (0x00BBGGRR) as 0xRRGGBB.
inline long rgbFromBgr(long v) { return ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF); }

}  // namespace platform
