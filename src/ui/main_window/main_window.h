// The main window's behaviour, whatever shows it: the three pages and their
// painting, the pointer handling, the DPI and colour controls, the status
// line with its blinking button number, and the LED colour preview. The front
// ends (app/qt, app/win32) pass their window's events in and carry out what
// it asks of them through the WindowHost.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/image_decoder.h"
#include "platform/launcher.h"
#include "ui/canvas.h"
#include "ui/program_operations.h"
#include "ui/skin/skin_layout.h"
#include "ui/skin/window_shape.h"
#include "ui/window_host.h"

namespace tarvik {

class MainWindow {
  public:
    struct Services {
        ProgramOperations& program;
        const ImageDecoder& decoder;
        WindowHost& host;
        Launcher& launcher;        // the web-site entry
        std::string webAddress;    // the maker's site
    };

    explicit MainWindow(Services services);
    ~MainWindow();
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // Start-up: the layout files of the interface language (main, colour,
    // advanced, warning) and the window's shape from the mask. Nothing, with
    // the message shown through the host, when a layout file is missing; a
    // missing mask gives a rectangular window of the main image's size.
    [[nodiscard]] bool loadSkin();
    const WindowShape& shape() const;
    std::string title() const;  // in the interface language
    TextFont textFont() const;

    // One whole paint, composed into `canvas` (the window's size).
    void paint(Canvas& canvas);

    // Pointer events in window coordinates.
    void pointerMoved(std::int32_t x, std::int32_t y);
    void buttonPressed(std::int32_t x, std::int32_t y);
    void buttonReleased(std::int32_t x, std::int32_t y);
    // The release will not come (a window drag or a modal box took it): the
    // pressed look is cleared.
    void pointerReleaseLost();

    // From the program's owner, on the window thread.
    void driverStateChanged();
    void redraw();
};

}  // namespace tarvik
