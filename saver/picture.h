#pragma once

#include <QImage>
#include <QRect>
#include <cstdint>
#include <memory>

#include "render/line_canvas.h"
#include "render/picture_size.h"
#include "render/surface.h"

namespace rivuly::saver {

// Where the window's picture (the renderer's 621 x 621 pixels) lies in a
// window of any size: a square on the window's shorter side, centred, at
// `scale` window pixels to the picture's one.
struct Placement {
    double scale = 1;
    int left = 0;
    int top = 0;
    static Placement For(int width, int height);
};

// The saver's picture surface: the whole window's pixels, the water
// photograph over all of them, and the frame's lines drawn at the window's
// own pixels on a line canvas of the window's size (line_canvas.h: the
// rule, and a large frame shared out over the cores). The frame's
// operations come in the window's 621-pixel coordinates and pen widths;
// each point and each width is scaled by the placement and rounded, so at
// 621 x 621 the picture is the window's own, pixel for pixel.
class WindowPicture : public Surface {
public:
    // `photo` is the water; the background colour shows where it does not reach.
    explicit WindowPicture(QImage photo, int width = kWindowPicture.width, int height = kWindowPicture.height);
    WindowPicture(const WindowPicture&) = delete;
    WindowPicture& operator=(const WindowPicture&) = delete;

    /// A new size: the water scaled afresh, no line drawn. /* width, height >= 1 */
    void Resize(int width, int height);

    void Clear() override;
    DeviceContext GetDeviceContext() override { return DeviceContext{1}; }
    void SetPenColor(std::uint32_t color) override;
    void SetPenWidth(int width) override;
    void MoveTo(DeviceContext dc, std::int32_t x, std::int32_t y) override;
    void LineTo(DeviceContext dc, std::int32_t x, std::int32_t y) override;

    /// Draws what was cleared and drawn since the last Finish into the image.
    void Finish() { canvas_->Finish(); }
    /// The window's pixels, format RGB32, everything drawn so far included.
    const QImage& Image() {
        canvas_->Finish();
        return image_;
    }
    const Placement& Place() const { return place_; }
    /// The part of the image that may differ from what it was at the last
    /// call (after a resize, all of it), in whole tiles.
    QRect TakeChanges();
    void SetSharing(LineCanvas::Sharing sharing) { canvas_->SetSharing(sharing); }

private:
    // A coordinate of the picture in the window's pixels; false where it
    // does not fit 32 bits.
    bool Map(std::int32_t x, std::int32_t y, std::int64_t& outX, std::int64_t& outY) const;

    QImage photo_;
    QImage background_;
    QImage image_;
    std::unique_ptr<LineCanvas> canvas_; // over the pixels of the two images
    Placement place_;
    std::uint32_t pixel_;
    int width_ = kInitialPenWidth; // in the picture's pixels
    int scaledWidth_ = kInitialPenWidth;
    std::int32_t x_ = 0; // current position, in the picture's pixels
    std::int32_t y_ = 0;
};

} // namespace rivuly::saver
