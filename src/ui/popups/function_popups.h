// The two-level popup that chooses a mouse button's function, opened under
// the button's label on the main page.
//
// The first level has ten rows: rows 1-6 are functions, chosen by releasing
// the button on them; rows 7-10 name a group, and the pointer on one opens
// the second level beside it with the group's functions, or with the stored
// macros. A choice closes both levels and hands the code to `chosen`; nothing
// is written to the mouse or a file here.
//
// The popups are plain values of their owner: the windows they show are
// closed when they are (or when close() is called), and a window's events
// never reach a popup after that.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "core/macro_store.h"
#include "ui/canvas.h"
#include "ui/skin/skin_image_cache.h"
#include "ui/skin/skin_layout.h"
#include "ui/window_content.h"
#include "ui/window_host.h"

namespace tarvik {

// No row or item is under the pointer.
inline constexpr std::int32_t kNoRow = 255;

class FunctionPopups {
  public:
    struct Services {
        WindowHost& host;
        SkinImageCache& images;
        const FunctionNameTable& names;
        const MacroStore& macros;
        TextFont font;
        // A function was chosen; both levels are closed by then. It may
        // destroy the popups.
        std::function<void(std::int32_t code)> chosen;
    };

    // Opens the first level with its top-left corner at (x, y) on the
    // screen, moved as needed to lie on it.
    FunctionPopups(Services services, std::int32_t x, std::int32_t y);
    ~FunctionPopups();
    FunctionPopups(const FunctionPopups&) = delete;
    FunctionPopups& operator=(const FunctionPopups&) = delete;

    bool isOpen() const;
    // Closes both levels; nothing is chosen.
    void close();

    // What is shown, for the front ends' tests and the window's.
    CanvasRect firstLevelPlace() const;
    // The second level's place, while it is open.
    std::optional<CanvasRect> secondLevelPlace() const;
    std::int32_t rowHeight() const;
    // The group row (7-10) whose second level is open, or kNoRow.
    std::int32_t openGroup() const;

    // The levels' contents, for tests that drive them as their windows would.
    WindowContent& firstLevel();
    WindowContent* secondLevel();  // nullptr while none is open

  private:
    class FirstLevel;
    class SecondLevel;

    void openGroup(std::int32_t row);
    void closeGroup();
    void choose(std::int32_t code);

    Services services_;
    std::unique_ptr<FirstLevel> first_;
    std::unique_ptr<SecondLevel> second_;
    std::unique_ptr<SecondLevel> retired_;  // closed, perhaps still in its own event
};

// The code a second-level item stands for: item i (from 1) of group row 7 is
// 10 + i, of row 8 20 + i, of row 9 (the macros) 40 + i, of row 10 30 + i.
std::int32_t groupItemCode(std::int32_t groupRow, std::int32_t item);
// How many items the group's second level has.
std::int32_t groupItemCount(std::int32_t groupRow, std::int32_t macroCount);

}  // namespace tarvik
