#pragma once

#include <cstddef>
#include <cstdint>

#include "render/line_canvas.h"
#include "render/surface.h"

namespace rivuly {

// A surface that draws its lines on a line canvas of its own, over pixels
// its owner lends (line_canvas.h: the rule the lines follow, and how a
// frame is shared out over the cores). The surface keeps the pen and the
// position; the canvas draws.
class CanvasSurface : public Surface {
public:
    using Sharing = LineCanvas::Sharing;
    static constexpr Sharing kOneThread = LineCanvas::kOneThread;

    // What a frame walked in parts leaves of the pen and the position, as
    // its operations one by one would: nothing of what it did not set.
    struct PenLeft {
        bool pen = false;
        std::uint32_t color = 0;
        int width = 0;
        bool moved = false;
        std::int32_t x = 0;
        std::int32_t y = 0;
    };
    // A frame in parts (LineCanvas::Parts) that tells, once walked, what it
    // left of the pen and the position.
    class Frame : public LineCanvas::Parts {
    public:
        virtual PenLeft Left() const = 0;

    protected:
        ~Frame() = default;
    };

    // The canvas's pixels and background, as LineCanvas takes them.
    CanvasSurface(std::uint32_t* pixels, const std::uint32_t* background, PictureSize size = kWindowPicture)
        : canvas_(pixels, background, size) {}

    void Clear() override { canvas_.Clear(); }
    DeviceContext GetDeviceContext() override { return DeviceContext{1}; }
    void SetPenColor(std::uint32_t color) override { pixel_ = CanvasPixel(color); }
    void SetPenWidth(int width) override { width_ = width; }
    void MoveTo(DeviceContext, std::int32_t x, std::int32_t y) override {
        x_ = x;
        y_ = y;
    }
    void LineTo(DeviceContext, std::int32_t x, std::int32_t y) override {
        canvas_.Draw({x_, y_, x, y, width_}, pixel_);
        x_ = x;
        y_ = y;
    }

    PictureSize Size() const { return canvas_.Size(); }
    int PenWidth() const { return width_; }
    /// Whether a frame in parts with room for `room` lines is walked on the
    /// canvas's workers (LineCanvas::Walks).
    bool Walks(std::size_t room) const { return canvas_.Walks(room); }
    /// A clear, then `frame` walked and drawn on the canvas's workers
    /// (LineCanvas::DrawParts); the pen and the position are then as it
    /// left them. /* Walks(room) */
    virtual void DrawParts(std::size_t room, std::size_t count, std::size_t partRoom, Frame& frame);

    /// Draws what was cleared and drawn since the last Finish.
    void Finish() { canvas_.Finish(); }
    /// Whether a clear or lines wait for Finish.
    bool Unfinished() const { return canvas_.Unfinished(); }
    /// The tiles that may differ from what they were at the last call
    /// (LineCanvas::TakeChanges).
    const Tiles& TakeChangedTiles() { return canvas_.TakeChanges(); }
    void SetSharing(Sharing sharing) { canvas_.SetSharing(sharing); }

protected:
    /// The picture's pixels are now at `pixels` (LineCanvas::MovePixels).
    void MovePixels(std::uint32_t* pixels) { canvas_.MovePixels(pixels); }

private:
    LineCanvas canvas_;
    std::uint32_t pixel_ = CanvasPixel(0);
    int width_ = kInitialPenWidth;
    std::int32_t x_ = 0; // current position
    std::int32_t y_ = 0;
};

} // namespace rivuly
