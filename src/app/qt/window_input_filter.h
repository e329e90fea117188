// What the main window does with the input of all its widgets before any of
// them sees it: it keeps Escape and Enter key-downs and F10 from its controls,
// hands every key to the recorder while a recording takes the window's own
// keys, and tells the macro editor of each right-button release.
#pragma once

#include <QObject>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>

class QKeyEvent;

#include "platform/keyboard_layout.h"

namespace tarvik {

// The program's virtual-key code of a Qt key event: its evdev key code (the
// native scan code less 8) as `layout` names it, as the desktop capture
// does; else from its X keysym, else from its evdev key code by the key
// table, else from the Qt key for the keys the window's filter needs.
// Nothing for a key the key table does not know.
std::optional<std::uint8_t> virtualKeyOf(const QKeyEvent& event, KeyboardLayout* layout = nullptr);

class WindowInputFilter final : public QObject {
  public:
    struct Handlers {
        // Whether the recorder takes the keys typed into the window now.
        std::function<bool()> ownWindowRecording;
        std::function<void(std::uint8_t virtualKey, bool down)> ownWindowKey;
        std::function<void(QPoint globalPos)> rightButtonReleased;
        // Names the keys typed into the window; none: by keysym and key table.
        KeyboardLayout* layout = nullptr;
    };

    // Installs itself on the application for the widgets of `window`.
    WindowInputFilter(QWidget& window, Handlers handlers);
    ~WindowInputFilter() override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget& window_;
    Handlers handlers_;
};

}  // namespace tarvik
