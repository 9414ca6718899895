#include "render/raster_surface.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace rivuly {
namespace {

constexpr int kLast = RasterSurface::kSize - 1;

// The pixel range [from, to] of one axis cut to the image; empty if from > to.
struct Span {
    int from;
    int to;
};

Span ClipToImage(double from, double to) {
    return {static_cast<int>(std::clamp(std::ceil(from), 0.0, kLast + 1.0)),
            static_cast<int>(std::clamp(std::floor(to), -1.0, static_cast<double>(kLast)))};
}

} // namespace

RasterSurface::RasterSurface(const QImage& background)
    : background_(kSize, kSize, QImage::Format_RGB32) {
    background_.fill(kBackgroundColor);
    if (!background.isNull()) {
        QPainter painter(&background_);
        painter.drawImage(0, 0, background);
    }
    image_ = background_.copy();
}

void RasterSurface::Clear() {
    // Copied into the image's own pixels, so a frame costs no allocation.
    std::memcpy(image_.bits(), background_.constBits(), static_cast<std::size_t>(image_.sizeInBytes()));
}

void RasterSurface::SetPenColor(std::uint32_t color) {
    color_ = qRgb(static_cast<int>(color & 0xff), static_cast<int>((color >> 8) & 0xff),
                  static_cast<int>((color >> 16) & 0xff));
}

void RasterSurface::MoveTo(DeviceContext, std::int32_t x, std::int32_t y) {
    x_ = x;
    y_ = y;
}

void RasterSurface::LineTo(DeviceContext, std::int32_t x, std::int32_t y) {
    if (width_ <= 1)
        DrawThinLine(x, y);
    else
        DrawWideLine(x, y);
    x_ = x;
    y_ = y;
}

// One pixel for every column the line crosses (every row, if it is steeper
// than 45 degrees): the pixel nearest to the line there, a tie going down or
// right. Both ends are set, so a line of zero length sets one pixel.
void RasterSurface::DrawThinLine(std::int32_t x1, std::int32_t y1) {
    const double dx = static_cast<double>(x1) - x_;
    const double dy = static_cast<double>(y1) - y_;
    const bool acrossMajor = std::fabs(dx) >= std::fabs(dy);
    // Walk along the major axis a; b is the minor one.
    const double a0 = acrossMajor ? x_ : y_;
    const double b0 = acrossMajor ? y_ : x_;
    const double da = acrossMajor ? dx : dy;
    const double db = acrossMajor ? dy : dx;
    const double slope = da == 0 ? 0 : db / da;
    const Span span = ClipToImage(std::min(a0, a0 + da), std::max(a0, a0 + da));
    for (int a = span.from; a <= span.to; ++a) {
        const double b = std::floor(b0 + (a - a0) * slope + 0.5);
        if (b < 0 || b > kLast) continue;
        const int px = acrossMajor ? a : static_cast<int>(b);
        const int py = acrossMajor ? static_cast<int>(b) : a;
        reinterpret_cast<QRgb*>(image_.scanLine(py))[px] = color_;
    }
}

// Every pixel whose centre lies within half the width of the segment: a band
// with a half disc at each end. An odd width is centred on the pixels of the
// ends, an even one on their top-left corners, so that a width of w covers w
// rows of a level line and w columns of an upright one.
void RasterSurface::DrawWideLine(std::int32_t x1, std::int32_t y1) {
    const double radius = width_ / 2.0;
    const double centre = width_ % 2 == 0 ? -0.5 : 0.0;
    const double ax = x_ + centre;
    const double ay = y_ + centre;
    const double ex = static_cast<double>(x1) - x_;
    const double ey = static_cast<double>(y1) - y_;
    const double length2 = ex * ex + ey * ey;
    const Span columns = ClipToImage(std::min(ax, ax + ex) - radius, std::max(ax, ax + ex) + radius);
    const Span rows = ClipToImage(std::min(ay, ay + ey) - radius, std::max(ay, ay + ey) + radius);
    for (int py = rows.from; py <= rows.to; ++py) {
        QRgb* line = reinterpret_cast<QRgb*>(image_.scanLine(py));
        for (int px = columns.from; px <= columns.to; ++px) {
            const double fx = px - ax;
            const double fy = py - ay;
            const double t = length2 == 0 ? 0 : std::clamp((fx * ex + fy * ey) / length2, 0.0, 1.0);
            const double nx = fx - t * ex;
            const double ny = fy - t * ey;
            if (nx * nx + ny * ny <= radius * radius) line[px] = color_;
        }
    }
}

} // namespace rivuly
