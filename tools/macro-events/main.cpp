// Prints the macros of a macro file as the program reads them, one line per
// macro, for scripts that check what the window saved
// (tests/app/win32/window-end-to-end.py):
//
//   macro-events FILE
//
// Each line: the macro's index, its name, and its events as
// code:action:delay (decimal), separated by tabs and spaces:
//
//   0<TAB>greeting<TAB>65:1:120 65:2:30
#include <cstdio>
#include <iostream>

#include "core/macro_store.h"
#include "storage/macro_file.h"
#include "storage/profile_file.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: macro-events FILE\n");
        return 2;
    }
    tarvik::MacroStore store;
    if (tarvik::loadMacroFile(store, tarvik::pathFromUtf8(argv[1])) !=
        tarvik::MacroFileStatus::Loaded) {
        std::fprintf(stderr, "macro-events: %s holds no macros that can be read\n", argv[1]);
        return 1;
    }
    const auto macros = store.macros();
    for (std::size_t i = 0; i < macros.size(); ++i) {
        const tarvik::MacroRecord& macro = macros[i];
        std::cout << i << '\t' << macro.nameUtf8() << '\t';
        for (int e = 0; e < macro.eventCount; ++e) {
            const tarvik::MacroEvent event = macro.event(e);
            std::cout << (e > 0 ? " " : "") << int{event.code} << ':' << int{event.action} << ':'
                      << event.delay;
        }
        std::cout << '\n';
    }
    return 0;
}
