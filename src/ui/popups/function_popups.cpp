#include "ui/popups/function_popups.h"

#include <string>
#include <utility>
#include <vector>

#include "ui/popups/popup_geometry.h"
#include "ui/skin/skin_files.h"

namespace tarvik {

namespace {

constexpr TextColour kWhite{255, 255, 255};
constexpr TextColour kRed{255, 0, 0};

constexpr std::int32_t kMenuRows = 10;
constexpr std::int32_t kLastFunctionRow = 6;
constexpr std::int32_t kFirstGroupRow = 7;
constexpr std::int32_t kMacroGroupRow = 9;
// The second level's mask holds this many rows; the popup shows as many as
// its group has.
constexpr std::int32_t kSubMenuMaskRows = 12;

// Popups whose images cannot be read still get a usable size.
constexpr PopupImageSize kFallbackMenuSize{150, 24 * kMenuRows};
constexpr PopupImageSize kFallbackSubMenuSize{150, 24 * kSubMenuMaskRows};

struct RowImages {
    std::string_view mask, normal, over, down;
};

constexpr RowImages kMenuImages{skin_file::kMenuMask, skin_file::kMenuNormal, skin_file::kMenuOver,
                                skin_file::kMenuDown};
constexpr RowImages kSubMenuImages{skin_file::kSubMenuMask, skin_file::kSubMenuNormal,
                                   skin_file::kSubMenuOver, skin_file::kSubMenuDown};

}  // namespace

std::int32_t groupItemCode(std::int32_t groupRow, std::int32_t item) {
    switch (groupRow) {
        case 7:
            return 10 + item;
        case 8:
            return 20 + item;
        case 9:
            return 40 + item;
        case 10:
            return 30 + item;
        default:
            return 0;
    }
}

std::int32_t groupItemCount(std::int32_t groupRow, std::int32_t macroCount) {
    switch (groupRow) {
        case 7:
            return 9;
        case 8:
            return 6;
        case 9:
            return macroCount;
        case 10:
            return 10;
        default:
            return 0;
    }
}

// A column of rows painted from strips of the popup's images: the row under
// the pointer from the over image (the down image while the button is held),
// each row's text centred, red under the pointer and white otherwise.
class RowPopup : public WindowContent {
  public:
    RowPopup(FunctionPopups::Services& services, RowImages images, std::int32_t rowCount,
             std::int32_t rowHeight, std::int32_t width)
        : services_(services),
          images_(images),
          rowCount_(rowCount),
          rowHeight_(rowHeight),
          width_(width) {}

    std::int32_t rowCount() const { return rowCount_; }
    std::int32_t rowHeight() const { return rowHeight_; }
    std::int32_t width() const { return width_; }
    // The rows and the one-pixel line under the last.
    std::int32_t height() const { return rowCount_ * rowHeight_ + 1; }
    std::int32_t hover() const { return hover_; }
    const std::optional<CanvasRect>& place() const { return place_; }
    bool shown() const { return window_ != nullptr; }
    const PopupWindow* window() const { return window_.get(); }

    void show(const CanvasRect& place, std::string title, const PopupWindow* openedFrom) {
        place_ = place;
        PopupRequest request;
        request.place = place;
        request.title = std::move(title);
        request.openedFrom = openedFrom;
        window_ = services_.host.openPopup(*this, request);
    }
    void hide() {
        window_.reset();
        place_.reset();
    }

    void paint(Canvas& canvas) override {
        SkinImageCache& images = services_.images;
        const SkinImageCache::Frame frame(images);
        canvas.copyBlock(images.image(images_.normal, canvas.scale()), {0, 0, width_, height()});
        if (hover_ != kNoRow) {
            canvas.copyBlock(images.image(held_ ? images_.down : images_.over, canvas.scale()),
                             rowRect(hover_));
        }
        canvas.setFont(services_.font);
        for (std::int32_t row = 1; row <= rowCount_; ++row) {
            const std::string text = rowText(row);
            if (text.empty()) {
                continue;
            }
            const TextSize size = canvas.measureText(text);
            const CanvasRect rect = rowRect(row);
            canvas.drawText((width_ - size.width) / 2, rect.y + (rowHeight_ - size.height) / 2,
                            text, row == hover_ ? kRed : kWhite, rect);
        }
    }

    void pointerMoved(std::int32_t x, std::int32_t y) override { setHover(rowAt(x, y)); }
    void buttonPressed(std::int32_t x, std::int32_t y) override {
        setHover(rowAt(x, y));
        held_ = true;
        repaint();
    }
    void buttonReleased(std::int32_t x, std::int32_t y) override {
        setHover(rowAt(x, y));
        held_ = false;
        repaint();
        released(hover_);
    }
    void pointerReleaseLost() override {
        held_ = false;
        repaint();
    }
    void closeRequested() override { closed(); }

  protected:
    virtual std::string rowText(std::int32_t row) const = 0;
    virtual void hoverChanged() {}
    // The button came up over `row` (kNoRow for none). The last thing the
    // event does: it may close the popups.
    virtual void released(std::int32_t row) = 0;
    // The system asked the window to close.
    virtual void closed() = 0;

    void repaint() {
        if (window_) {
            window_->repaint();
        }
    }

    FunctionPopups::Services& services_;

  private:
    CanvasRect rowRect(std::int32_t row) const {
        return {0, rowHeight_ * (row - 1), width_, rowHeight_};
    }
    std::int32_t rowAt(std::int32_t x, std::int32_t y) const {
        if (x < 0 || x >= width_ || y < 0 || rowHeight_ <= 0) {
            return kNoRow;
        }
        const std::int32_t row = y / rowHeight_ + 1;
        return row <= rowCount_ ? row : kNoRow;
    }
    void setHover(std::int32_t row) {
        if (row != hover_) {
            hover_ = row;
            repaint();
            hoverChanged();
        }
    }

    RowImages images_;
    std::int32_t rowCount_;
    std::int32_t rowHeight_;
    std::int32_t width_;
    std::int32_t hover_ = kNoRow;
    bool held_ = false;
    std::optional<CanvasRect> place_;
    std::unique_ptr<PopupWindow> window_;
};

class FunctionPopups::FirstLevel final : public RowPopup {
  public:
    FirstLevel(FunctionPopups& owner, PopupImageSize size)
        : RowPopup(owner.services_, kMenuImages, kMenuRows, size.height / kMenuRows, size.width),
          owner_(owner) {}

  protected:
    std::string rowText(std::int32_t row) const override {
        return services_.names[static_cast<std::size_t>(row - 1)];
    }
    // Each row the pointer rests on shows its group beside it, or none.
    void hoverChanged() override {
        if (hover() >= kFirstGroupRow && hover() <= kMenuRows) {
            owner_.openGroup(hover());
        } else {
            owner_.closeGroup();
        }
    }
    void released(std::int32_t row) override {
        if (row >= 1 && row <= kLastFunctionRow) {
            owner_.choose(row);
        }
    }
    void closed() override { owner_.close(); }

  private:
    FunctionPopups& owner_;
};

class FunctionPopups::SecondLevel final : public RowPopup {
  public:
    SecondLevel(FunctionPopups& owner, std::int32_t group, std::int32_t items, PopupImageSize size)
        : RowPopup(owner.services_, kSubMenuImages, items, size.height / kSubMenuMaskRows,
                   size.width),
          owner_(owner),
          group_(group) {}

    std::int32_t group() const { return group_; }

  protected:
    std::string rowText(std::int32_t item) const override {
        if (group_ == kMacroGroupRow) {
            const auto macro = services_.macros.record(item - 1);
            return macro ? macro->nameUtf8() : std::string();
        }
        return services_.names[static_cast<std::size_t>(groupItemCode(group_, item) - 1)];
    }
    void released(std::int32_t item) override {
        if (item != kNoRow) {
            owner_.choose(groupItemCode(group_, item));
        }
    }
    void closed() override { owner_.closeGroup(); }

  private:
    FunctionPopups& owner_;
    std::int32_t group_;
};

FunctionPopups::FunctionPopups(Services services, std::int32_t x, std::int32_t y)
    : services_(std::move(services)) {
    const PopupImageSize size = popupImageSize(
        services_.images, {skin_file::kMenuMask, skin_file::kMenuNormal}, kFallbackMenuSize);
    first_ = std::make_unique<FirstLevel>(*this, size);
    const CanvasRect place =
        fitOnScreen({x, y, first_->width(), first_->height()}, services_.host.screenArea());
    first_->show(place, "MainMenuDlg", nullptr);
}

FunctionPopups::~FunctionPopups() {
    close();
}

bool FunctionPopups::isOpen() const {
    return first_ && first_->shown();
}

void FunctionPopups::close() {
    closeGroup();
    if (first_) {
        first_->hide();
    }
}

CanvasRect FunctionPopups::firstLevelPlace() const {
    return first_ && first_->place() ? *first_->place() : CanvasRect{};
}

std::optional<CanvasRect> FunctionPopups::secondLevelPlace() const {
    return second_ ? second_->place() : std::nullopt;
}

std::int32_t FunctionPopups::rowHeight() const {
    return first_ ? first_->rowHeight() : 0;
}

std::int32_t FunctionPopups::openGroup() const {
    return second_ ? second_->group() : kNoRow;
}

WindowContent& FunctionPopups::firstLevel() {
    return *first_;
}

WindowContent* FunctionPopups::secondLevel() {
    return second_.get();
}

void FunctionPopups::openGroup(std::int32_t row) {
    if (second_ && second_->group() == row) {
        return;
    }
    closeGroup();
    const std::int32_t items = groupItemCount(row, services_.macros.count());
    if (items <= 0 || !first_->place()) {
        return;  // no macros: nothing to choose from
    }
    const PopupImageSize size =
        popupImageSize(services_.images, {skin_file::kSubMenuMask, skin_file::kSubMenuNormal},
                       kFallbackSubMenuSize);
    second_ = std::make_unique<SecondLevel>(*this, row, items, size);

    // Beside the first level, its first item level with the group's row or
    // above it; on the left when the screen ends on the right.
    const CanvasRect& at = *first_->place();
    const std::int32_t rows = first_->rowHeight();
    std::int32_t top = at.y;
    switch (row) {
        case 7:
            top = at.y - rows;
            break;
        case 8:
            top = at.y + 2 * rows;
            break;
        case kMacroGroupRow:
            top = at.y + (kMacroGroupRow - items) * rows;
            break;
        default:
            break;
    }
    CanvasRect place{at.x + at.width, top, second_->width(), second_->height()};
    const CanvasRect area = services_.host.screenArea();
    if (area.width > 0 && place.x + place.width > area.x + area.width) {
        place.x = at.x - place.width;
    }
    second_->show(fitOnScreen(place, area), "SubMenuDlg", first_->window());
}

void FunctionPopups::closeGroup() {
    // The window goes at once; the level itself may be handling an event
    // that led here, so it is kept until the next group replaces it.
    if (second_) {
        second_->hide();
        retired_ = std::move(second_);
    }
}

void FunctionPopups::choose(std::int32_t code) {
    close();
    // The last step: the owner may destroy the popups.
    const auto chosen = services_.chosen;
    chosen(code);
}

}  // namespace tarvik
