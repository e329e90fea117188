// Any bytes as the skin's layout files (all four at once: main, colour,
// advanced and warning), read by the window at a language switch. Each page
// is then painted, and the function labels are pressed (the popups and the
// warning open and are painted). Whatever a file holds, nothing may be
// painted, sized or placed outside the window: every block copied and every
// text clip lies in it, and no image handed to the canvas is larger than it.
//
// One window serves the whole run (its images and shape are costly to make);
// what an input can change in it is set back before the next.
#include <unistd.h>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <string_view>

#include "platform/image_decoder.h"
#include "platform/virtual/recording_launcher.h"
#include "ui/main_window/hit_test.h"
#include "ui/main_window/main_window.h"
#include "ui/skin/skin_files.h"
#include "ui/skin/skin_roles.h"
#include "ui/virtual/manual_window_host.h"
#include "ui/virtual/recording_program.h"

using namespace tarvik;
namespace fs = std::filesystem;

namespace {

// Reads the first and last pixel of every row of each block from the image,
// so that a block reaching past the image's pixels is found; aborts on
// anything outside the canvas.
class CheckingCanvas : public Canvas {
  public:
    CheckingCanvas(std::int32_t width, std::int32_t height, bool strict)
        : width_(width), height_(height), strict_(strict) {}
    void copyBlock(const DecodedImage& image, const CanvasRect& rect) override {
        if (strict_ &&
            (!inside(rect) || image.pixels.size() > static_cast<std::size_t>(width_) * height_)) {
            std::abort();
        }
        const std::int64_t left = std::max<std::int64_t>(rect.x, 0);
        const std::int64_t top = std::max<std::int64_t>(rect.y, 0);
        const std::int64_t right =
            std::min<std::int64_t>({std::int64_t{rect.x} + rect.width, image.width, width_});
        const std::int64_t bottom =
            std::min<std::int64_t>({std::int64_t{rect.y} + rect.height, image.height, height_});
        for (std::int64_t y = top; y < bottom && left < right; ++y) {
            sum_ += image.pixels.at(static_cast<std::size_t>(y * image.width + left));
            sum_ += image.pixels.at(static_cast<std::size_t>(y * image.width + right - 1));
        }
    }
    void copyPlacedBlock(const DecodedImage& image, std::int32_t x, std::int32_t y,
                         const CanvasRect& rect) override {
        if (strict_ &&
            (!inside(rect) || image.pixels.size() > static_cast<std::size_t>(width_) * height_)) {
            std::abort();
        }
        // Every pixel read lies in the image placed at x, y.
        const std::int64_t left = std::max<std::int64_t>({rect.x, x, 0});
        const std::int64_t top = std::max<std::int64_t>({rect.y, y, 0});
        const std::int64_t right = std::min<std::int64_t>(
            {std::int64_t{rect.x} + rect.width, std::int64_t{x} + image.width, width_});
        const std::int64_t bottom = std::min<std::int64_t>(
            {std::int64_t{rect.y} + rect.height, std::int64_t{y} + image.height, height_});
        for (std::int64_t row = top; row < bottom && left < right; ++row) {
            const std::int64_t from = (row - y) * image.width;
            sum_ += image.pixels.at(static_cast<std::size_t>(from + left - x));
            sum_ += image.pixels.at(static_cast<std::size_t>(from + right - 1 - x));
        }
    }
    void setFont(TextFont) override {}
    TextSize measureText(std::string_view utf8) override {
        return {8 * static_cast<std::int32_t>(utf8.size()), 16};
    }
    void drawText(std::int32_t, std::int32_t, std::string_view, TextColour,
                  const CanvasRect& clip) override {
        if (strict_ && !inside(clip)) {
            std::abort();
        }
    }

  private:
    bool inside(const CanvasRect& rect) const {
        return rect.width > 0 && rect.height > 0 && rect.x >= 0 && rect.y >= 0 &&
               rect.width <= width_ - rect.x && rect.height <= height_ - rect.y;
    }

    std::int32_t width_, height_;
    bool strict_;
    std::uint64_t sum_ = 0;
};

// The shipped skin's images, decoded once for the whole run.
class ShippedImages : public ImageDecoder {
  public:
    std::optional<DecodedImage> decodeFile(const fs::path& path) const override {
        const std::string name = path.filename().string();
        auto found = images_.find(name);
        if (found == images_.end()) {
            found = images_.emplace(name, decoder_->decodeFile(shipped() / name)).first;
        }
        return found->second;
    }

  private:
    static fs::path shipped() { return fs::path(TARVIK_SKINS_DIR); }
    std::unique_ptr<ImageDecoder> decoder_ = createImageDecoder();
    mutable std::map<std::string, std::optional<DecodedImage>> images_;
};

// A program folder whose skin has the shipped English layouts and images
// (the images only need to exist: ShippedImages decodes them), and whose
// Chinese layout files are the input. Removed when the run ends.
class ProgramFolder {
  public:
    ProgramFolder()
        : path_(fs::temp_directory_path() /
                ("tarvik-skin-layout-fuzz-" + std::to_string(getpid()))) {
        const fs::path skins = path_ / "skins";
        fs::create_directories(skins / skin_file::kChineseFolder);
        fs::copy(fs::path(TARVIK_SKINS_DIR) / skin_file::kEnglishFolder,
                 skins / skin_file::kEnglishFolder,
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        for (const auto& entry : fs::directory_iterator(TARVIK_SKINS_DIR)) {
            if (entry.path().extension() == ".jpg") {
                std::ofstream(skins / entry.path().filename()) << "image";
            }
        }
    }
    ~ProgramFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    ProgramFolder(const ProgramFolder&) = delete;
    ProgramFolder& operator=(const ProgramFolder&) = delete;

    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

void paintMain(MainWindow& window) {
    const WindowImageSize size = window.shape().windowImageSize;
    CheckingCanvas canvas(size.width, size.height, true);
    window.paint(canvas);
}

void paintPopups(const ManualWindowHost& host) {
    for (ManualPopup* popup : host.openPopups()) {
        // Only the warning is placed from a layout; the menus' rows are not.
        const bool warning = popup->request.title == "WarningDlg";
        CheckingCanvas canvas(popup->request.place.width, popup->request.place.height, warning);
        popup->content->paint(canvas);
    }
}

// The window and what it works with, made once.
struct Session {
    Session() {
        if (!window.loadSkin()) {
            std::abort();  // the English layouts are the shipped ones
        }
    }

    ProgramFolder folder;
    ShippedImages images;
    RecordingProgram program{folder.path()};
    const DeviceState initialState = program.store().state();
    ManualWindowHost host;
    RecordingLauncher launcher;
    MainWindow window{MainWindow::Services{program, images, host, launcher, {}}};
};

void click(MainWindow& window, std::int32_t x, std::int32_t y) {
    window.pointerMoved(x, y);
    window.buttonPressed(x, y);
    window.buttonReleased(x, y);
}

// Opens the page of a tab by a click on it: where the input's layout lets a
// click reach it, else with the shipped layouts loaded for the click.
void openPage(MainWindow& window, std::int32_t tab) {
    const auto& layout = window.layouts().mainLayout;
    const WindowImageSize size = window.shape().windowImageSize;
    const WindowArea area =
        visiblePart(layout[static_cast<std::size_t>(tab)], size.width, size.height);
    if (!area.empty()) {
        const std::int32_t right = area.x + area.width - 1, bottom = area.y + area.height - 1;
        for (const auto& [x, y] : {std::pair{area.x, area.y}, std::pair{right, bottom},
                                   std::pair{area.x, bottom}, std::pair{right, area.y},
                                   std::pair{area.x + area.width / 2, area.y + area.height / 2}}) {
            if (HitTest(x, y, layout, tab) == tab) {
                click(window, x, y);
                return;
            }
        }
    }
    const UiLanguage language =
        window.textFont() == TextFont::Chinese ? UiLanguage::Chinese : UiLanguage::English;
    window.switchLanguage(UiLanguage::English);
    const SkinEntry& shipped = window.layouts().mainLayout[static_cast<std::size_t>(tab)];
    click(window, shipped.x + shipped.width / 2, shipped.y + shipped.height / 2);
    window.switchLanguage(language);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Session session;
    MainWindow& window = session.window;
    ManualWindowHost& host = session.host;
    for (const LayoutFile file : kLayoutFiles) {
        std::ofstream(layoutFilePath(session.folder.path() / "skins", file, UiLanguage::Chinese),
                      std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    session.program.store().state() = session.initialState;
    window.switchLanguage(UiLanguage::Chinese);

    // The main page (where every input starts), with each function label
    // pressed where it starts: buttons 2 to 8 open the popups, button 1 the
    // warning (no other button clicks left), which then takes every press.
    paintMain(window);
    for (const int button : {2, 3, 4, 5, 6, 7, 8, 1}) {
        const SkinEntry& label =
            window.layouts()
                .mainLayout[static_cast<std::size_t>(main_entry::kFirstFunctionLabel + button - 1)];
        window.pointerMoved(label.x, label.y);
        window.buttonPressed(label.x, label.y);
        paintMain(window);
        paintPopups(host);
        window.buttonReleased(label.x, label.y);
    }
    if (WarningDialog* warning = window.warning()) {
        warning->closeRequested();
    }
    if (FunctionPopups* popups = window.functionPopups()) {
        popups->close();
    }
    window.pointerReleaseLost();
    for (const auto tab : {main_entry::kAdvancedTab, main_entry::kColourTab}) {
        openPage(window, tab);
        paintMain(window);
    }
    openPage(window, main_entry::kMainTab);

    // What the host and the program recorded goes; the popups are closed.
    host.popups.clear();
    host.messages.clear();
    host.calls.clear();
    host.fileRequests.clear();
    session.program.operations.clear();
    return 0;
}
