/*
 * Draws lines through a QPainter that stays open on the image from one line to the next. The pen
 * setters only mark a change, which the next LineTo turns into a single QPen. Clear and Image end
 * the painter before the pixels are overwritten or handed out.
 */
#include "render/qt/painter_surface.h"

#include <QPen>
#include <cstring>

#include "render/qt/background.h"

namespace rivuly {

PainterSurface::PainterSurface(const QImage& background)
    : background_(Background(background)), image_(background_.copy()) {}

PainterSurface::~PainterSurface() {
    if (painter_.isActive()) painter_.end();
}

void PainterSurface::Begin() {
    if (painter_.isActive()) return;
    painter_.begin(&image_);
    painter_.setRenderHint(QPainter::Antialiasing, false);
    // Beginning resets the painter to its default pen, so the stored one must be set again.
    penChanged_ = true;
}

void PainterSurface::Clear() {
    if (painter_.isActive()) painter_.end();
    // The image began as a copy of the background, so sizes and row layout match.
    std::memcpy(image_.bits(), background_.constBits(), static_cast<std::size_t>(image_.sizeInBytes()));
    Begin();
}

void PainterSurface::SetPenColor(std::uint32_t color) {
    // Red sits in the low byte: 0x000000ff becomes 0xffff0000.
    color_ = qRgb(static_cast<int>(color & 0xff), static_cast<int>((color >> 8) & 0xff),
                  static_cast<int>((color >> 16) & 0xff));
    penChanged_ = true;
}

void PainterSurface::SetPenWidth(int width) {
    width_ = width;
    penChanged_ = true;
}

void PainterSurface::MoveTo(DeviceContext, std::int32_t x, std::int32_t y) {
    x_ = x;
    y_ = y;
}

void PainterSurface::LineTo(DeviceContext, std::int32_t x, std::int32_t y) {
    Begin();
    if (penChanged_) {
        painter_.setPen(QPen(QColor(color_), width_, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        penChanged_ = false;
    }
    // QPainter puts a point on the top-left corner of its pixel.
    const double centre = width_ % 2 == 0 ? 0.0 : 0.5;
    painter_.drawLine(QPointF(x_ + centre, y_ + centre), QPointF(x + centre, y + centre));
    x_ = x;
    y_ = y;
}

const QImage& PainterSurface::Image() {
    // The next LineTo begins painting again.
    if (painter_.isActive()) painter_.end();
    return image_;
}

} // namespace rivuly
