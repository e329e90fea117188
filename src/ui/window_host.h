// What the window's behaviour asks of the front end that shows it. The
// behaviour (ui/) decides; the host (app/qt, app/win32, or a test's fake)
// carries out.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/ui_language.h"
#include "ui/canvas.h"
#include "ui/skin/span_region.h"
#include "ui/window_content.h"

namespace tarvik {

struct FileDialogRequest {
    enum class Mode { Open, Save };
    Mode mode = Mode::Open;
    std::string filterName;         // "All Files(*.ini)"
    std::string pattern;            // "*.ini"
    std::string defaultExtension;   // "ini" (save), empty for none
    std::filesystem::path folder;   // where the dialog starts
    bool confirmOverwrite = false;  // save: ask before an existing file is replaced
};

class PopupWindow;

// A window shown beside the main window: a function popup or the warning.
struct PopupRequest {
    CanvasRect place;   // on the screen; the behaviour has fitted it to screenArea()
    SpanRegion shape;   // the outline within `place`; empty for the whole rectangle
    std::string title;  // not shown (the window has no frame); names it for tools
    // The popup this one opens from (a second level from the first), or null
    // for one that opens from the main window. Where the system places a
    // popup relative to the window it opens from (Wayland), this is that
    // window; the owner outlives the popup.
    const PopupWindow* openedFrom = nullptr;
    // While a modal popup is shown the main window takes no input and the
    // popup has the keyboard (Enter, Escape). A popup that is not modal never
    // takes the keyboard focus from the main window.
    bool modal = false;
};

// The front end's window of a popup. Destroying it closes the window at once;
// from then on its content is not called again, even when the destruction
// happens while the content handles one of its events.
class PopupWindow {
  public:
    virtual ~PopupWindow() = default;
    virtual void repaint() = 0;
};

class WindowHost {
  public:
    virtual ~WindowHost() = default;

    // Paints the whole window soon, once (requests before the paint merge).
    virtual void repaint() = 0;
    // The system moves the window with the pointer from here on, until the
    // button is released (the release may never reach the window).
    virtual void startDrag() = 0;
    virtual void minimise() = 0;
    // Hides the window to the tray icon. False when no tray icon can be
    // shown (no tray host): the window then stays where it is.
    virtual bool hideToTray() = 0;
    // Shows the window again (from the tray or minimised) and raises it.
    virtual void showWindow() = 0;
    // A modal message box with an OK button, owned by the window.
    virtual void showMessage(std::string_view text) = 0;
    // A modal question with Yes and No buttons, owned by the window: true
    // for Yes. No when the question cannot be asked.
    virtual bool askYesNo(std::string_view text) = 0;
    // Closes the window; the program ends once the close sequence has run.
    virtual void closeWindow() = 0;
    virtual void setTitle(std::string_view title) = 0;
    // The window's top-left corner on the screen.
    virtual std::pair<std::int32_t, std::int32_t> windowOrigin() const = 0;
    // The part of the screen the window is on that windows may cover (without
    // panels and task bars), in screen coordinates; empty where the front end
    // cannot tell where its windows are (the system then keeps popups on the
    // screen itself).
    virtual CanvasRect screenArea() const = 0;
    // Shows `content` in a window of its own; nothing when none can be made.
    // `content` must outlive the returned window.
    virtual std::unique_ptr<PopupWindow> openPopup(WindowContent& content,
                                                   const PopupRequest& request) = 0;
    // The window's own menu (the About box) at the pointer. A window with a
    // system menu has it there already: such a host adds nothing.
    virtual void showWindowMenu() {}
    // The interface language changed: the tray's tip and menu follow it.
    virtual void languageChanged(UiLanguage language) = 0;
    // A file chosen in the platform's dialog, or nothing when cancelled.
    virtual std::optional<std::filesystem::path> chooseFile(const FileDialogRequest& request) = 0;

    // A callback on the window's thread once, after `delay`. Returns an id
    // for cancelTimer; a cancelled or fired timer's id is not reused soon.
    using TimerId = std::uint64_t;
    virtual TimerId startTimer(std::chrono::milliseconds delay, std::function<void()> callback) = 0;
    virtual void cancelTimer(TimerId id) = 0;
};

}  // namespace tarvik
