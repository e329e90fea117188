// Any bytes as a macro file: loading must stay within the store's limits,
// and what is saved must load back to the same macros.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/macro_store.h"
#include "storage/macro_file.h"

using namespace tarvik;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const IniDocument doc =
        IniDocument::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    MacroStore store;
    store.loadFrom(readMacros(doc));
    const auto macros = store.macros();
    if (macros.size() > static_cast<std::size_t>(kMaxMacros)) {
        std::abort();
    }
    for (const MacroRecord& macro : macros) {
        if (macro.eventCount > kMaxEditorEvents || macro.nameUnits().size() > kMaxMacroNameLength) {
            std::abort();
        }
    }
    IniDocument saved = doc;
    writeMacros(saved, macros);
    MacroStore reloaded;
    reloaded.loadFrom(readMacros(IniDocument::parse(saved.serialize())));
    if (reloaded.macros() != macros) {
        std::abort();
    }
    return 0;
}
