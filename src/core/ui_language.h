#pragma once

namespace tarvik {

// The interface language, stored as VER_SEL (0 Chinese, 1 English).
enum class UiLanguage { Chinese, English };

}  // namespace tarvik
