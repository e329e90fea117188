// The macros shipped as the factory macro files (skins/INI_EN/defMacro.dat
// and skins/INI_CN/defMacro.dat), which the factory reset loads.
#pragma once

#include <vector>

#include "core/macro_record.h"
#include "core/ui_language.h"

namespace tarvik {

// The same macros in both languages; only their names differ.
std::vector<MacroRecord> factoryMacros(UiLanguage language);

}  // namespace tarvik
