// The macro buttons of the advanced page (entries 0-6 of its layout): the main
// window hands a press on one of them to whoever edits the macros.
#pragma once

#include <cstdint>

#include "ui/canvas.h"
#include "ui/skin/skin_layout.h"

namespace tarvik {

class MacroControls {
  public:
    virtual ~MacroControls() = default;
    // A press on advanced-page entry `entry` (0..6).
    virtual void advancedEntryPressed(std::int32_t entry) = 0;
    // The advanced page opened: its controls are made at `rects` and show
    // their texts in `font`. Called again while the page stays open (a
    // language switch), it keeps them where they are and refills them.
    virtual void pageShown(const AdvancedControlRects& rects, TextFont font) = 0;
    // The advanced page closed: its controls go.
    virtual void pageHidden() = 0;
    // A recording ends: something is about to replace the macros (a
    // language switch, a factory reset), or a dialog is about to take the
    // keyboard (a file dialog, the warning).
    virtual void endRecording() = 0;
    // The macros may have been replaced behind the editor's back (the
    // program's owner carried out a tarvikctl request): if so, the controls
    // show them afresh. Cheap when nothing changed.
    virtual void macrosReplaced() = 0;
};

}  // namespace tarvik
