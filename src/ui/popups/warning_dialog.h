// The warning shown before the function popup opens for the last button
// with the left click: OK goes on, Cancel does nothing. It is modal (the
// main window takes no input while it shows) but does not block: the answer
// comes through `answered`.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "ui/canvas.h"
#include "ui/skin/skin_image_cache.h"
#include "ui/skin/skin_layout.h"
#include "ui/window_content.h"
#include "ui/window_host.h"

namespace tarvik {

class WarningDialog final : public WindowContent {
  public:
    struct Services {
        WindowHost& host;
        SkinImageCache& images;
        const SkinLayout<kWarningEntryCount>& layout;
        TextFont font;
        // OK (true) or Cancel (false); the dialog is closed by then. It may
        // destroy the dialog.
        std::function<void(bool goOn)> answered;
    };

    // Shows the dialog with its top-left corner at (x, y) on the screen,
    // moved as needed to lie on it.
    WarningDialog(Services services, std::int32_t x, std::int32_t y);
    ~WarningDialog() override;
    WarningDialog(const WarningDialog&) = delete;
    WarningDialog& operator=(const WarningDialog&) = delete;

    bool isOpen() const { return window_ != nullptr; }
    CanvasRect place() const { return place_; }
    const SpanRegion& shape() const { return shape_; }
    // 1 over OK, 2 over Cancel, 255 elsewhere.
    std::int32_t hover() const { return hover_; }
    // Closes the dialog without an answer.
    void close();

    void paint(Canvas& canvas) override;
    void pointerMoved(std::int32_t x, std::int32_t y) override;
    void buttonPressed(std::int32_t x, std::int32_t y) override;
    void buttonReleased(std::int32_t x, std::int32_t y) override;
    void keyPressed(DialogKey key) override;
    void closeRequested() override;

  private:
    std::int32_t hoverAt(std::int32_t x, std::int32_t y) const;
    void answer(bool goOn);

    Services services_;
    CanvasRect place_;
    SpanRegion shape_;
    std::int32_t hover_ = 255;
    std::unique_ptr<PopupWindow> window_;
};

}  // namespace tarvik
