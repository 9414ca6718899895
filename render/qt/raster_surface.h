#pragma once

#include <QImage>
#include <QRect>
#include <QRegion>
#include <cstdint>
#include <vector>

#include "render/line_canvas.h"
#include "render/surface.h"

namespace rivuly {

// The picture surface the window shows: a persistent image of its client
// area, in the pixels of its line canvas (line_canvas.h: the rule the lines
// follow, and how a frame is shared out over the cores). The surface keeps
// the image, the background, the pen and the position; the canvas draws.
class RasterSurface : public Surface {
public:
    static constexpr int kSize = LineCanvas::kSize; // client area, pixels on each side
    static constexpr QRgb kBackgroundColor = 0xffc0ffc0; // pale green, where no picture covers
    using Sharing = LineCanvas::Sharing;
    static constexpr Sharing kOneThread = LineCanvas::kOneThread;

    // The background picture's top-left kSize x kSize pixels are used; a
    // null or smaller picture leaves the background colour showing.
    explicit RasterSurface(const QImage& background = QImage());
    RasterSurface(const RasterSurface&) = delete;
    RasterSurface& operator=(const RasterSurface&) = delete;

    void Clear() override;
    DeviceContext GetDeviceContext() override { return DeviceContext{1}; }
    void SetPenColor(std::uint32_t color) override { pixel_ = LineCanvas::PixelOf(color); }
    void SetPenWidth(int width) override { width_ = width; }
    void MoveTo(DeviceContext dc, std::int32_t x, std::int32_t y) override;
    void LineTo(DeviceContext dc, std::int32_t x, std::int32_t y) override;
    OwnCanvas Canvas() override;

    /// Draws what was cleared and drawn since the last Finish into the image.
    void Finish() { canvas_.Finish(); }
    /// Whether a clear or lines wait for Finish.
    bool Unfinished() const { return canvas_.Unfinished(); }
    /// What the surface shows, everything drawn so far included: kSize x
    /// kSize pixels, format RGB32.
    const QImage& Image();

    /// The part of the image that may differ from what it was at the last
    /// call (a new surface: all of it), in whole tiles. A window that shows
    /// the image repaints that much of it.
    QRegion TakeChanges();

    void SetSharing(Sharing sharing) { canvas_.SetSharing(sharing); }
    Sharing GetSharing() const { return canvas_.GetSharing(); }

private:
    // The image's pixels, for the canvas to draw on: a copy of the image
    // that Image handed out shares them until the surface draws again, and
    // then the surface's own move.
    void TakeBackPixels();

    QImage background_;
    QImage image_;
    LineCanvas canvas_; // over the pixels of the two images
    bool lent_ = false; // Image handed the image out since the canvas last had its pixels
    std::uint32_t pixel_ = LineCanvas::PixelOf(0);
    int width_ = kInitialPenWidth;
    std::int32_t x_ = 0; // current position
    std::int32_t y_ = 0;
    std::vector<QRect> changes_; // room for TakeChanges' rectangles
};

} // namespace rivuly
