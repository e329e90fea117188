// The keyboard layout of the program in front: the one the keys this program
// synthesises are read with.
#pragma once

#include <windows.h>

namespace tarvik {

// The layout of the foreground window's thread; this thread's own when no
// window is in front.
inline HKL keyboardLayoutInFront() {
    const HWND front = GetForegroundWindow();
    const DWORD thread = front == nullptr ? 0 : GetWindowThreadProcessId(front, nullptr);
    return GetKeyboardLayout(thread);
}

}  // namespace tarvik
