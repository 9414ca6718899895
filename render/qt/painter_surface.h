#pragma once

#include <QImage>
#include <QPainter>
#include <cstdint>

#include "render/surface.h"

namespace rivuly {

// A surface drawn with Qt's own QPainter: one aliased drawLine with round
// caps and joins per line, the pen's disc centred on the pixel (x, y) for an
// odd width and on its top-left corner for an even one, as on the raster
// surface. The yardstick the raster surface is measured and compared with.
class PainterSurface : public Surface {
public:
    explicit PainterSurface(const QImage& background = QImage());
    ~PainterSurface() override;
    PainterSurface(const PainterSurface&) = delete;
    PainterSurface& operator=(const PainterSurface&) = delete;

    void Clear() override;
    DeviceContext GetDeviceContext() override { return DeviceContext{1}; }
    void SetPenColor(std::uint32_t color) override;
    void SetPenWidth(int width) override;
    void MoveTo(DeviceContext dc, std::int32_t x, std::int32_t y) override;
    void LineTo(DeviceContext dc, std::int32_t x, std::int32_t y) override;

    /// What is drawn so far, format RGB32.
    const QImage& Image();

private:
    void Begin();

    QImage background_;
    QImage image_;
    QPainter painter_;
    QRgb color_ = 0xff000000;
    int width_ = kInitialPenWidth;
    bool penChanged_ = true;
    std::int32_t x_ = 0;
    std::int32_t y_ = 0;
};

} // namespace rivuly
