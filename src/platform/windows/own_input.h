// The mark this program puts on the keys and buttons it synthesises
// (dwExtraInfo of keybd_event and mouse_event), so that its own keyboard
// hook can tell them from the user's and from other programs' injected keys.
#pragma once

#include <windows.h>

namespace tarvik {

inline constexpr ULONG_PTR kOwnInputTag = 0x5441524B;  // "TARK"

}  // namespace tarvik
