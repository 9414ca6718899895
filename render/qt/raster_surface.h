#pragma once

#include <QImage>
#include <QRect>
#include <QRegion>
#include <cstdint>
#include <vector>

#include "render/canvas_surface.h"

namespace rivuly {

// The picture surface the window shows: a persistent image of its client
// area, in the pixels of its canvas (CanvasSurface: the pen, the position
// and the lines). The surface keeps the image, the background, and hands
// the image out.
class RasterSurface : public CanvasSurface {
public:
    static constexpr int kSize = kWindowPicture.width;     // client area, pixels on each side
    static constexpr QRgb kBackgroundColor = kPaleGreen; // where no picture covers

    // The background picture's top-left pixels are used; a null or smaller
    // picture leaves the background colour showing.
    explicit RasterSurface(const QImage& background = QImage(), PictureSize size = kWindowPicture);
    RasterSurface(const RasterSurface&) = delete;
    RasterSurface& operator=(const RasterSurface&) = delete;

    void Clear() override;
    void LineTo(DeviceContext dc, std::int32_t x, std::int32_t y) override;
    void DrawParts(std::size_t room, std::size_t count, std::size_t partRoom, Frame& frame) override;

    /// What the surface shows, everything drawn so far included: the size's
    /// pixels, format RGB32.
    const QImage& Image();

    /// The part of the image that may differ from what it was at the last
    /// call (a new surface: all of it), in whole tiles. A window that shows
    /// the image repaints that much of it.
    QRegion TakeChanges();

private:
    struct Images {
        QImage background;
        QImage image;
    };
    RasterSurface(Images images, PictureSize size);

    // The image's pixels, for the canvas to draw on: a copy of the image
    // that Image handed out shares them until the surface draws again, and
    // then the surface's own move.
    void TakeBackPixels();

    QImage background_;
    QImage image_;
    bool lent_ = false; // Image handed the image out since the canvas last had its pixels
    std::vector<QRect> changes_; // room for TakeChanges' rectangles
};

} // namespace rivuly
