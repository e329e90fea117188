// The words for a desktop setting that cannot be applied, for the window's
// advanced page and for `tarvikctl status`.
#pragma once

#include <optional>

#include "core/user_texts.h"
#include "platform/desktop_settings.h"

namespace tarvik {

// Nothing when the setting is applied.
inline std::optional<UserText> notAppliedText(DesktopLimit limit) {
    switch (limit) {
        case DesktopLimit::NoLimit:
            return std::nullopt;
        case DesktopLimit::Wayland:
            return UserText::NotAppliedWayland;
        case DesktopLimit::NoDisplay:
            return UserText::NotAppliedNoDisplay;
        case DesktopLimit::MouseNotLibinput:
            return UserText::NotAppliedMouseNotLibinput;
        case DesktopLimit::NoWheelSetting:
            return UserText::NotAppliedNoWheelSetting;
        case DesktopLimit::SettingsRefused:
            return UserText::NotAppliedSettingsRefused;
    }
    return std::nullopt;
}

}  // namespace tarvik
