/*
 * Keeps the image, pen and position, and passes lines to a canvas that works on the images' raw
 * pixels. Image finishes waiting work and lends the picture out; the next clear, line or Canvas
 * call then fetches the pixel pointer anew before drawing.
 */
#include "render/qt/raster_surface.h"

#include <QPainter>

namespace rivuly {
namespace {

QImage Background(const QImage& picture) {
    QImage background(RasterSurface::kSize, RasterSurface::kSize, QImage::Format_RGB32);
    background.fill(RasterSurface::kBackgroundColor);
    if (!picture.isNull()) {
        QPainter painter(&background);
        painter.drawImage(0, 0, picture);
    }
    return background;
}

// An image's pixels as the canvas takes them: its rows follow each other
// with no gap (kSize pixels of 4 bytes fill whole words).
std::uint32_t* PixelsOf(QImage& image) { return reinterpret_cast<std::uint32_t*>(image.bits()); }

} // namespace

// The canvas is built last, as it needs the pixels of both images.
RasterSurface::RasterSurface(const QImage& background)
    : background_(Background(background)),
      image_(background_.copy()),
      canvas_(PixelsOf(image_), reinterpret_cast<const std::uint32_t*>(background_.constBits())) {}

void RasterSurface::TakeBackPixels() {
    // While a copy shares the image, bits() detaches it into new memory, so the canvas's old
    // pointer would draw into that copy.
    canvas_.MovePixels(PixelsOf(image_));
    lent_ = false;
}

void RasterSurface::Clear() {
    if (lent_) TakeBackPixels();
    canvas_.Clear();
}

void RasterSurface::MoveTo(DeviceContext, std::int32_t x, std::int32_t y) {
    x_ = x;
    y_ = y;
}

void RasterSurface::LineTo(DeviceContext, std::int32_t x, std::int32_t y) {
    if (lent_) TakeBackPixels();
    // Colour and width go with each line, so later pen changes leave it alone.
    canvas_.Draw({x_, y_, x, y, width_}, pixel_);
    x_ = x;
    y_ = y;
}

Surface::OwnCanvas RasterSurface::Canvas() {
    if (lent_) TakeBackPixels();
    return {&canvas_, width_};
}

const QImage& RasterSurface::Image() {
    canvas_.Finish();
    lent_ = true;
    return image_;
}

QRegion RasterSurface::TakeChanges() {
    const LineCanvas::Tiles& tiles = canvas_.TakeChanges();
    if (tiles.all) return QRegion(0, 0, kSize, kSize);
    changes_.clear();
    tiles.ForEachStretch(
        [this](int left, int top, int width, int height) { changes_.emplace_back(left, top, width, height); });
    QRegion changes;
    // setRects needs rectangles without overlap, sorted in bands from the top and left to right
    // within each, so the order of the stretches matters.
    changes.setRects(changes_.data(), static_cast<int>(changes_.size()));
    return changes;
}

} // namespace rivuly
