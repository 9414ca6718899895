#include "render/qt/raster_surface.h"

#include <utility>

#include "render/qt/background.h"

namespace rivuly {
namespace {

// An image's pixels as the canvas takes them: its rows follow each other
// with no gap (pixels of 4 bytes fill whole words).
std::uint32_t* PixelsOf(QImage& image) { return reinterpret_cast<std::uint32_t*>(image.bits()); }

} // namespace

RasterSurface::RasterSurface(const QImage& background, PictureSize size)
    : RasterSurface(Images{Background(background, size), QImage()}, size) {}

// The image is the background's own copy, and a QImage keeps its pixels
// where they are when it moves.
RasterSurface::RasterSurface(Images images, PictureSize size)
    : CanvasSurface(PixelsOf(images.image = images.background.copy()),
                    reinterpret_cast<const std::uint32_t*>(images.background.constBits()), size),
      background_(std::move(images.background)),
      image_(std::move(images.image)) {}

void RasterSurface::TakeBackPixels() {
    MovePixels(PixelsOf(image_));
    lent_ = false;
}

void RasterSurface::Clear() {
    if (lent_) TakeBackPixels();
    CanvasSurface::Clear();
}

void RasterSurface::LineTo(DeviceContext dc, std::int32_t x, std::int32_t y) {
    if (lent_) TakeBackPixels();
    CanvasSurface::LineTo(dc, x, y);
}

void RasterSurface::DrawParts(std::size_t room, std::size_t count, std::size_t partRoom, Frame& frame) {
    if (lent_) TakeBackPixels();
    CanvasSurface::DrawParts(room, count, partRoom, frame);
}

const QImage& RasterSurface::Image() {
    Finish();
    lent_ = true;
    return image_;
}

QRegion RasterSurface::TakeChanges() {
    const Tiles& tiles = TakeChangedTiles();
    if (tiles.all) return QRegion(image_.rect());
    // The stretches come in the order a QRegion keeps its rectangles: tile
    // row by tile row from the top, left to right in each.
    changes_.clear();
    tiles.ForEachStretch(
        [this](int left, int top, int width, int height) { changes_.emplace_back(left, top, width, height); });
    QRegion changes;
    changes.setRects(changes_.data(), static_cast<int>(changes_.size()));
    return changes;
}

} // namespace rivuly
