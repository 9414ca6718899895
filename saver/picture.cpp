#include "saver/picture.h"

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
// window shows it, scaled by the window's longer side over the picture's,
// so that it fills the window and keeps its shape. Scaled here, bilinearly
// and on the calling thread, rather than by QPainter, whose smooth scaling of
// a large image runs on a thread pool of Qt's own: once per size, this is
// quick enough, and at scale 1 it is the photograph's pixels themselves.
QImage Water(const QImage& photo, int width, int height) {
    QImage water(width, height, QImage::Format_RGB32);
    water.fill(kPaleGreen);
    if (photo.isNull()) return water;
    const QImage source = photo.convertToFormat(QImage::Format_RGB32);
    const double scale = static_cast<double>(std::max(width, height)) / kPicture;
    const int across = std::min(width, static_cast<int>(std::floor(source.width() * scale)));
    const int down = std::min(height, static_cast<int>(std::floor(source.height() * scale)));
    for (int y = 0; y < down; ++y) {
        auto* row = reinterpret_cast<QRgb*>(water.scanLine(y));
        if (scale == 1) {
            std::copy_n(reinterpret_cast<const QRgb*>(source.constScanLine(y)), across, row);
            continue;
        }
        const double sy = std::clamp((y + 0.5) / scale - 0.5, 0.0, source.height() - 1.0);
        const int y0 = static_cast<int>(sy);
        const int y1 = std::min(y0 + 1, source.height() - 1);
        const double fy = sy - y0;
        const auto* top = reinterpret_cast<const QRgb*>(source.constScanLine(y0));
        const auto* bottom = reinterpret_cast<const QRgb*>(source.constScanLine(y1));
        for (int x = 0; x < across; ++x) {
            const double sx = std::clamp((x + 0.5) / scale - 0.5, 0.0, source.width() - 1.0);
            const int x0 = static_cast<int>(sx);
            const int x1 = std::min(x0 + 1, source.width() - 1);
            const double fx = sx - x0;
            const auto mix = [&](int shift) {
                const auto channel = [shift](QRgb pixel) { return static_cast<double>(pixel >> shift & 0xff); };
                const double upper = channel(top[x0]) * (1 - fx) + channel(top[x1]) * fx;
                const double lower = channel(bottom[x0]) * (1 - fx) + channel(bottom[x1]) * fx;
                return static_cast<QRgb>(std::lround(upper * (1 - fy) + lower * fy)) << shift;
            };
            row[x] = 0xff000000u | mix(16) | mix(8) | mix(0);
        }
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
