#include "ui/popups/warning_dialog.h"

#include <algorithm>
#include <utility>

#include "ui/popups/popup_geometry.h"
#include "ui/skin/skin_files.h"
#include "ui/skin/skin_roles.h"
#include "ui/skin/window_shape.h"

namespace tarvik {

namespace {

constexpr TextColour kRed{255, 0, 0};
constexpr std::int32_t kNoButton = 255;
constexpr std::int32_t kOverGoOn = 1;
constexpr std::int32_t kOverCancel = 2;

CanvasRect rectOf(const WindowArea& area) {
    return {area.x, area.y, area.width, area.height};
}

// Without its images the dialog still covers its layout's areas, within reason.
PopupImageSize layoutExtent(const SkinLayout<kWarningEntryCount>& layout) {
    PopupImageSize size{1, 1};
    for (const SkinEntry& entry : layout) {
        const WindowArea area =
            visiblePart(entry, kLargestLayoutWindowSide, kLargestLayoutWindowSide);
        if (!area.empty()) {
            size.width = std::max(size.width, area.x + area.width);
            size.height = std::max(size.height, area.y + area.height);
        }
    }
    return size;
}

}  // namespace

WarningDialog::WarningDialog(Services services, std::int32_t x, std::int32_t y)
    : services_(std::move(services)) {
    const DecodedImage& mask = services_.images.image(skin_file::kWarningMask);
    PopupImageSize size{mask.width, mask.height};
    if (mask.empty()) {
        // No outline to take: a rectangle of the dialog's picture.
        size = popupImageSize(services_.images, {skin_file::kWarningNormal},
                              layoutExtent(services_.layout));
    } else {
        shape_ = windowShapeFromMask(mask, AdvancedControlRects{}).windowShape;
    }
    place_ = fitOnScreen({x, y, size.width, size.height}, services_.host.screenArea());
    PopupRequest request;
    request.place = place_;
    request.shape = shape_;
    request.title = "WarningDlg";
    request.modal = true;
    window_ = services_.host.openPopup(*this, request);
}

WarningDialog::~WarningDialog() {
    close();
}

void WarningDialog::close() {
    window_.reset();
}

void WarningDialog::paint(Canvas& canvas) {
    SkinImageCache& images = services_.images;
    const SkinImageCache::Frame frame(images);
    const auto& layout = services_.layout;
    canvas.copyBlock(images.image(skin_file::kWarningNormal, canvas.scale()),
                     {0, 0, place_.width, place_.height});
    // Entries count as far as they lie in the dialog.
    const auto visible = [this](const SkinEntry& entry) {
        return visiblePart(entry, place_.width, place_.height);
    };
    if (hover_ == kOverGoOn || hover_ == kOverCancel) {
        const WindowArea area =
            visible(layout[hover_ == kOverGoOn ? warning_entry::kGoOn : warning_entry::kCancel]);
        if (!area.empty()) {
            canvas.copyBlock(images.image(skin_file::kWarningOver, canvas.scale()), rectOf(area));
        }
    }
    canvas.setFont(services_.font);
    for (const SkinEntry& entry : layout) {
        const WindowArea area = visible(entry);
        if (entry.text.empty() || area.empty()) {
            continue;
        }
        const TextSize size = canvas.measureText(entry.text);
        const TextPlace at = centredText(entry, size.width, size.height);
        if (textMeets(area, at.x, at.y, size.width, size.height)) {
            canvas.drawText(at.x, at.y, entry.text, kRed, rectOf(area));
        }
    }
}

std::int32_t WarningDialog::hoverAt(std::int32_t x, std::int32_t y) const {
    if (services_.layout[warning_entry::kGoOn].contains(x, y)) {
        return kOverGoOn;
    }
    if (services_.layout[warning_entry::kCancel].contains(x, y)) {
        return kOverCancel;
    }
    return kNoButton;
}

void WarningDialog::pointerMoved(std::int32_t x, std::int32_t y) {
    const std::int32_t hover = hoverAt(x, y);
    if (hover != hover_) {
        hover_ = hover;
        if (window_) {
            window_->repaint();
        }
    }
}

void WarningDialog::buttonPressed(std::int32_t x, std::int32_t y) {
    pointerMoved(x, y);
}

void WarningDialog::buttonReleased(std::int32_t x, std::int32_t y) {
    pointerMoved(x, y);
    if (hover_ == kOverGoOn || hover_ == kOverCancel) {
        answer(hover_ == kOverGoOn);
    }
}

void WarningDialog::keyPressed(DialogKey key) {
    answer(key == DialogKey::Enter);
}

void WarningDialog::closeRequested() {
    answer(false);
}

void WarningDialog::answer(bool goOn) {
    if (!window_) {
        return;
    }
    close();
    // The last step: the owner may destroy the dialog.
    const auto answered = services_.answered;
    answered(goOn);
}

}  // namespace tarvik
