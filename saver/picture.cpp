#include "saver/picture.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>

#include "render/line_canvas.h"
#include "render/line_raster.h"
#include "render/qt/raster_surface.h"

namespace rivuly::saver {
namespace {

constexpr int kPicture = LineCanvas::kSize;

// The nearest whole number, ties to even, as the renderer rounds its pixels.
double Nearest(double value) { return std::nearbyint(value); }

// The water over a window: the photograph from its top-left corner, as the
// window shows it, scaled smoothly by the window's longer side over the
// picture's, so that it fills the window and keeps its shape.
QImage Water(const QImage& photo, int width, int height) {
    QImage water(width, height, QImage::Format_RGB32);
    water.fill(RasterSurface::kBackgroundColor);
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
    : photo_(std::move(photo)), pixel_(LineCanvas::PixelOf(0)) {
    Resize(width, height);
}

void WindowPicture::Resize(int width, int height) {
    background_ = Water(photo_, width, height);
    image_ = background_.copy();
    place_ = Placement::For(width, height);
    SetPenWidth(width_);
    drawn_ = QRect();
    changed_ = image_.rect();
}

void WindowPicture::Clear() {
    if (drawn_.isEmpty()) return;
    const int left = drawn_.left();
    const auto bytes = static_cast<std::size_t>(drawn_.width()) * 4;
    for (int y = drawn_.top(); y <= drawn_.bottom(); ++y)
        std::copy_n(background_.constScanLine(y) + left * 4, bytes, image_.scanLine(y) + left * 4);
    changed_ |= drawn_;
    drawn_ = QRect();
}

void WindowPicture::SetPenColor(std::uint32_t color) { pixel_ = LineCanvas::PixelOf(color); }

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
    // The pen reaches no further than its width from the ends.
    const std::int64_t reach = scaledWidth_;
    const QRect bounds = image_.rect();
    const std::int64_t left = std::max<std::int64_t>(std::min(x0, x1) - reach, bounds.left());
    const std::int64_t right = std::min<std::int64_t>(std::max(x0, x1) + reach, bounds.right());
    const std::int64_t top = std::max<std::int64_t>(std::min(y0, y1) - reach, bounds.top());
    const std::int64_t bottom = std::min<std::int64_t>(std::max(y0, y1) + reach, bounds.bottom());
    if (left > right || top > bottom) return;
    const Segment segment{static_cast<std::int32_t>(x0), static_cast<std::int32_t>(y0), static_cast<std::int32_t>(x1),
                          static_cast<std::int32_t>(y1), scaledWidth_};
    const PixelRows rows{reinterpret_cast<std::uint32_t*>(image_.bits()), image_.bytesPerLine() / 4, image_.width(),
                         static_cast<int>(top), static_cast<int>(bottom)};
    FillSegment(segment, pixel_, rows);
    drawn_ |= QRect(QPoint(static_cast<int>(left), static_cast<int>(top)),
                    QPoint(static_cast<int>(right), static_cast<int>(bottom)));
}

QRect WindowPicture::TakeChanges() {
    const QRect changes = changed_ | drawn_;
    changed_ = QRect();
    return changes;
}

} // namespace rivuly::saver
