// The scale a window is drawn at: its DPI / 96. The program declares itself
// per-monitor DPI aware (its manifest), so Windows enlarges nothing: the
// window sizes and draws itself in device pixels.
#pragma once

#include <windows.h>

namespace tarvik {

// GetDpiForWindow where the system has it (Windows 10 1607 on), else the
// screen's DPI.
double windowScale(HWND window);

}  // namespace tarvik
