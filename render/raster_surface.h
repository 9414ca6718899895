#pragma once

#include <QImage>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "render/line_raster.h"
#include "render/surface.h"

namespace rivuly {

// The picture surface the window shows: a persistent image of its client
// area. Lines are solid and not antialiased, with round ends and round joins;
// a line of zero length leaves a round dot of the pen's width (the rule is
// Covers, in line_raster.h). Pixel (x, y) is column x, row y of the image;
// what lies outside it is clipped.
//
// A small frame is drawn line by line as the lines come. A large one is
// kept and drawn all at once when the frame is finished (Finish, or reading
// the image, which finishes first), on several cores: in bands of rows, each
// band drawing every line that reaches it in the order the lines came, so a
// later line still covers an earlier one and the bands meet seamlessly.
class RasterSurface : public Surface {
public:
    static constexpr int kSize = 621; // client area, pixels on each side
    static constexpr QRgb kBackgroundColor = 0xffc0ffc0; // pale green, where no picture covers

    // How a frame is shared out. Once the frame before had at least
    // `threadsFrom` lines, spread so that no row was crossed by more than
    // `crowding` / `bands` of them, the rows are cut into up to `bands` bands
    // that carried about the same number of lines in the frame before, drawn
    // on the worker threads. Where nearly every line crosses the same rows
    // (a swarm just built, still bunched at its homes), every band would go
    // through nearly every line: such a large frame is cut by the order of
    // its lines instead, into runs of lines drawn side by side into layers of
    // their own, which then go onto the image in their order, band by band.
    // A smaller frame is drawn on the calling thread, line by line as they
    // come.
    struct Banding {
        int bands = 32;
        std::size_t threadsFrom = 100000;
        std::int64_t crowding = 4;
    };
    static constexpr Banding kOneThread{1, SIZE_MAX, 0};

    // The background picture's top-left kSize x kSize pixels are used; a
    // null or smaller picture leaves the background colour showing.
    explicit RasterSurface(const QImage& background = QImage());

    void Clear() override;
    DeviceContext GetDeviceContext() override { return DeviceContext{1}; }
    void SetPenColor(std::uint32_t color) override;
    void SetPenWidth(int width) override { width_ = width; }
    void MoveTo(DeviceContext dc, std::int32_t x, std::int32_t y) override;
    void LineTo(DeviceContext dc, std::int32_t x, std::int32_t y) override;

    /// Draws what was cleared and drawn since the last Finish into the image.
    void Finish();
    /// Whether a clear or lines wait for Finish.
    bool Unfinished() const { return cleared_ || lines_ > 0; }
    /// What the surface shows, everything drawn so far included: kSize x
    /// kSize pixels, format RGB32.
    const QImage& Image() {
        Finish();
        return image_;
    }

    void SetBanding(Banding banding) { banding_ = banding; }
    Banding GetBanding() const { return banding_; }

private:
    // A line as it came, with the pen's colour.
    struct Line {
        Segment segment;
        QRgb color;
    };

    // The pixels a layer was drawn on, a box of rows and columns.
    struct Box {
        int top = kSize;
        int bottom = -1;
        int left = kSize;
        int right = -1;
    };

    void CutIntoBands();
    void DrawBand(std::size_t band, std::uint32_t* pixels);
    void DrawInLayers(std::uint32_t* pixels);
    void DropLines();

    QImage background_;
    QImage image_;
    QRgb color_ = 0xff000000;
    int width_ = kInitialPenWidth;
    std::int32_t x_ = 0; // current position
    std::int32_t y_ = 0;

    Banding banding_;
    bool cleared_ = false;  // the image goes back to the background before the lines
    bool drawNow_ = true;   // lines are drawn as they come, not kept for Finish
    std::size_t lines_ = 0; // kept for Finish
    std::size_t linesSinceClear_ = 0;
    std::size_t linesBefore_ = 0; // in the frame before
    // Lines reaching each row, as differences from the row above, counted
    // while a frame comes in: rowLoad_[r] - rowLoad_[r - 1] of the rows'
    // counts. They set the next frame's bands.
    std::vector<std::int64_t> rowLoad_;
    std::vector<std::uint16_t> bandOfRow_; // of the frame being drawn
    std::vector<int> bandTop_;             // first row of each band, and kSize after the last
    // The lines that reach each band's rows, in the order they came. Kept
    // from frame to frame, so that their room is reused.
    std::vector<std::vector<Line>> bands_;
    // Layers of a frame cut by the order of its lines: each pixel holds the
    // number (from 1) of the last line of the layer's run that covered it, or
    // 0. Made at the first such frame, and left all 0 by each.
    std::vector<std::uint32_t> layers_;
    std::vector<Box> boxes_;
};

} // namespace rivuly
