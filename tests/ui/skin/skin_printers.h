// Readable test output for the skin's records.
#pragma once

#include <ostream>

#include "core/ui_language.h"
#include "ui/skin/skin_layout.h"
#include "ui/skin/span_region.h"

namespace tarvik {

inline void PrintTo(const SkinEntry& e, std::ostream* out) {
    *out << "{" << e.x << ", " << e.y << ", " << e.width << ", " << e.height << ", \"" << e.text
         << "\"}";
}

inline void PrintTo(const WindowArea& a, std::ostream* out) {
    *out << "{" << a.x << ", " << a.y << ", " << a.width << ", " << a.height << "}";
}

inline void PrintTo(const ControlRect& r, std::ostream* out) {
    *out << "{x " << r.x << ", y " << r.y << ", w " << r.width << ", h " << r.height << "; "
         << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << "}";
}

inline void PrintTo(const AdvancedControlRects& r, std::ostream* out) {
    *out << "count ";
    PrintTo(r.countBoxRect, out);
    *out << " name ";
    PrintTo(r.nameBoxRect, out);
    *out << " macros ";
    PrintTo(r.macroListRect, out);
    *out << " events ";
    PrintTo(r.eventListRect, out);
}

inline void PrintTo(const PixelRect& r, std::ostream* out) {
    *out << "{" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << "}";
}

inline void PrintTo(const SpanRegion& region, std::ostream* out) {
    *out << region.bands().size() << " bands:";
    for (const PixelRect& r : region.rectangles()) {
        *out << " ";
        PrintTo(r, out);
    }
}

inline void PrintTo(UiLanguage language, std::ostream* out) {
    *out << (language == UiLanguage::English ? "English" : "Chinese");
}

}  // namespace tarvik
