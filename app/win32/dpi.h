// The screen's dots per inch as the window meets them, and the chart's whole scale at them.
// What only Windows 10 offers is looked up at run time, so the program still starts on
// Windows 7, where the system's one dpi stands for every monitor.
#pragma once

#include <windows.h>

#include <algorithm>

namespace glyphgrid {

inline constexpr int kBaseDpi = 96;

// The whole scale nearest to dpi / 96, halves rounded up, and never below 1: 120 dpi (125 %)
// gives 1, 144 (150 %) and 192 give 2, 240 gives 3. A whole scale keeps every chart pixel a
// square block of screen pixels.
constexpr int chartScale(int dpi) {
    return std::max(1, (dpi + kBaseDpi / 2) / kBaseDpi);
}

// The dpi of the monitor the window is on (Windows 10 1607 and later, with per-monitor
// awareness), else the system's; 96 when neither can be read.
int windowDpi(HWND window);

// The outer rectangle of a window with this client rectangle and style, its frame measured at
// dpi where the system can (Windows 10 1607 on), else at the system's dpi. False, with the
// system's error set, when the system cannot say.
bool adjustWindowRectForDpi(RECT& rect, DWORD style, DWORD exStyle, int dpi);

// GetSystemMetrics(index) as at dpi where the system can say (Windows 10 1607 on), else at the
// system's dpi.
int systemMetricForDpi(int index, int dpi);

}  // namespace glyphgrid
