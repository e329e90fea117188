// The names the event list shows for macro event codes: Windows virtual-key
// names without their prefix, three mouse-button names, and one text for
// codes that have no name.
#pragma once

#include <cstdint>
#include <string>

#include "core/ui_language.h"

namespace tarvik {

// The display name of an event code, UTF-8. Codes without a name give
// "Not Available" in English and "不可录制" in Chinese.
std::string keyName(std::uint8_t code, UiLanguage language);

}  // namespace tarvik
