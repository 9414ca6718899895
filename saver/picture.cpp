#include "saver/picture.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>

#include "render/line_raster.h"
#include "render/picture_size.h"

namespace rivuly::saver {
namespace {

constexpr int kPicture = kWindowPicture.width;

// The nearest whole number, ties to even, as the renderer rounds its pixels.
double Nearest(double value) { return std::nearbyint(value); }

// The water over a window: the photograph from its top-left corner, as the
// window shows it, scaled smoothly by the window's longer side over the
// picture's, so that it fills the window and keeps its shape.
QImage Water(const QImage& photo, int width, int height) {
    QImage water(width, height, QImage::Format_RGB32);
    water.fill(kPaleGreen);
    if (!photo.isNull()) {
        QPainter painter(&water);
        const double scale = static_cast<double>(std::max(width, height)) / kPicture;
        if (scale != 1) {
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.scale(scale, scale);
        }
        painter.drawImage(0, 0, photo);
    }
    return water;
}

} // namespace

Placement Placement::For(int width, int height) {
    const int side = std::min(width, height);
    return {static_cast<double>(side) / kPicture, (width - side) / 2, (height - side) / 2};
}

WindowPicture::WindowPicture(QImage photo, int width, int height)
    : photo_(std::move(photo)), pixel_(CanvasPixel(0)) {
    Resize(width, height);
}

void WindowPicture::Resize(int width, int height) {
    canvas_.reset();
    background_ = Water(photo_, width, height);
    image_ = background_.copy();
    // RGB32 rows are whole words, so each row follows the last with no gap.
    canvas_ = std::make_unique<LineCanvas>(reinterpret_cast<std::uint32_t*>(image_.bits()),
                                           reinterpret_cast<const std::uint32_t*>(background_.constBits()),
                                           PictureSize{width, height});
    // A kept frame clears and shows the whole picture, which on a screen is
    // many times the window's: frames are kept from as many more lines on.
    LineCanvas::Sharing sharing;
    const double area = static_cast<double>(width) * height / (kPicture * kPicture);
    sharing.threadsFrom = static_cast<std::size_t>(static_cast<double>(sharing.threadsFrom) * std::max(1.0, area));
    canvas_->SetSharing(sharing);
    place_ = Placement::For(width, height);
    SetPenWidth(width_);
}

void WindowPicture::Clear() { canvas_->Clear(); }

void WindowPicture::SetPenColor(std::uint32_t color) { pixel_ = CanvasPixel(color); }

void WindowPicture::SetPenWidth(int width) {
    width_ = width;
    scaledWidth_ = std::max(1, static_cast<int>(std::min(Nearest(width * place_.scale), 1e6)));
}

bool WindowPicture::Map(std::int32_t x, std::int32_t y, std::int64_t& outX, std::int64_t& outY) const {
    constexpr double kLeast = std::numeric_limits<std::int32_t>::min();
    constexpr double kMost = std::numeric_limits<std::int32_t>::max();
    const double mappedX = place_.left + Nearest(x * place_.scale);
    const double mappedY = place_.top + Nearest(y * place_.scale);
    if (!(mappedX >= kLeast && mappedX <= kMost && mappedY >= kLeast && mappedY <= kMost)) return false;
    outX = static_cast<std::int64_t>(mappedX);
    outY = static_cast<std::int64_t>(mappedY);
    return true;
}

void WindowPicture::MoveTo(DeviceContext, std::int32_t x, std::int32_t y) {
    x_ = x;
    y_ = y;
}

void WindowPicture::LineTo(DeviceContext, std::int32_t x, std::int32_t y) {
    std::int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    const bool mapped = Map(x_, y_, x0, y0) && Map(x, y, x1, y1);
    x_ = x;
    y_ = y;
    if (!mapped) return;
    canvas_->Draw({static_cast<std::int32_t>(x0), static_cast<std::int32_t>(y0), static_cast<std::int32_t>(x1),
                   static_cast<std::int32_t>(y1), scaledWidth_},
                  pixel_);
}

QRect WindowPicture::TakeChanges() {
    canvas_->Finish();
    const Tiles& tiles = canvas_->TakeChanges();
    if (tiles.all) return image_.rect();
    QRect changes;
    tiles.ForEachStretch([&changes](int left, int top, int width, int height) {
        changes |= QRect(left, top, width, height);
    });
    return changes;
}

} // namespace rivuly::saver
