#pragma once

#include <QImage>
#include <cstdint>

#include "render/surface.h"

namespace rivuly {

// The picture surface the window shows: a persistent image of its client
// area. Lines are solid and not antialiased, with round ends and round joins;
// a line of zero length leaves a round dot of the pen's width. Pixel (x, y) is
// column x, row y of the image; what lies outside it is clipped.
class RasterSurface : public Surface {
public:
    static constexpr int kSize = 621; // client area, pixels on each side
    static constexpr QRgb kBackgroundColor = 0xffc0ffc0; // pale green, where no picture covers

    // The background picture's top-left kSize x kSize pixels are used; a
    // null or smaller picture leaves the background colour showing.
    explicit RasterSurface(const QImage& background = QImage());

    void Clear() override;
    DeviceContext GetDeviceContext() override { return DeviceContext{1}; }
    void SetPenColor(std::uint32_t color) override;
    void SetPenWidth(int width) override { width_ = width; }
    void MoveTo(DeviceContext dc, std::int32_t x, std::int32_t y) override;
    void LineTo(DeviceContext dc, std::int32_t x, std::int32_t y) override;

    /// What the surface shows: kSize x kSize pixels, format RGB32.
    const QImage& Image() const { return image_; }

private:
    void DrawThinLine(std::int32_t x1, std::int32_t y1);
    void DrawWideLine(std::int32_t x1, std::int32_t y1);

    QImage background_;
    QImage image_;
    QRgb color_ = 0xff000000;
    int width_ = kInitialPenWidth;
    std::int32_t x_ = 0; // current position
    std::int32_t y_ = 0;
};

} // namespace rivuly
