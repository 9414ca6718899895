#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "render/line_raster.h"
#include "render/picture_size.h"

namespace rivuly {

// The canvas's pixel of a pen colour 0x00BBGGRR: 0xffRRGGBB, opaque. Never
// 0, which a layer keeps for "no line".
constexpr std::uint32_t CanvasPixel(std::uint32_t color) {
    return 0xff000000u | (color & 0xffu) << 16 | (color & 0xff00u) | (color >> 16 & 0xffu);
}

// A line as the canvas draws it: the segment, in one pixel value.
struct CanvasLine {
    Segment segment;
    std::uint32_t pixel = 0;
};

// The columns a layer was drawn on in one band.
struct DrawnColumns {
    int left = INT32_MAX;
    int right = -1;
};

// Where the lines of one run go: onto the picture (no columns noted), or
// into a layer, widening the drawn columns of the bands they cross.
struct RunTarget {
    std::uint32_t* pixels = nullptr;
    DrawnColumns* columns = nullptr; // a layer's, one for each band
};

// The layers of a canvas's runs and the tasks that draw them. A frame's
// lines are cut, in their order, into runs drawn side by side: the first
// onto the picture, each other into a layer of its own, where each pixel
// holds the pixel of the run's last line that covered it, or 0 (every pixel
// of a line is opaque, so no line leaves 0). The layers then go onto the
// picture in their order, band by band of kBandRows rows, so a later line
// still covers an earlier one, and are left all 0 for the next frame.
class CanvasLayers {
public:
    static constexpr int kBandRows = 16;

    explicit CanvasLayers(PictureSize size);
    ~CanvasLayers() noexcept; // waits for the runs under way
    CanvasLayers(const CanvasLayers&) = delete;
    CanvasLayers& operator=(const CanvasLayers&) = delete;

    /// Makes the layers of a frame of `runs` runs, and keeps them.
    void MakeFor(std::size_t runs);

    /// Where run `run`'s lines go: run 0 onto `picture`, after a copy of
    /// `background` over it unless that is null; any other into its layer,
    /// with no columns drawn yet. /* run 0, or run - 1 < the layers made */
    RunTarget Open(std::size_t run, std::uint32_t* picture, const std::uint32_t* background);
    /// Draws lines `from` to `to` onto the target, in their order.
    void DrawRun(const CanvasLine* from, const CanvasLine* to, RunTarget target) const;

    /// Opens run `run` and draws its lines, on a worker; the lines stay put
    /// until Wait.
    void Start(std::size_t run, const CanvasLine* from, const CanvasLine* to, std::uint32_t* picture,
               const std::uint32_t* background);
    /// Waits for the runs started.
    void Wait();

    /// Calls each(run) for runs 0 to runs - 1 on the workers, side by side,
    /// and returns when all are done.
    template <class Each>
    void ForEachRun(std::size_t runs, const Each& each) {
        ForEachRunOf(runs, [](const void* f, std::size_t run) { (*static_cast<const Each*>(f))(run); }, &each);
    }

    /// Band by band, the layers of runs 1 to runs - 1 go onto `picture` in
    /// their order, on the workers, and are left empty.
    void Compose(std::size_t runs, std::uint32_t* picture);

private:
    struct Layer {
        std::vector<std::uint32_t> pixels;
        std::vector<DrawnColumns> columns;
    };
    void ForEachRunOf(std::size_t runs, void (*each)(const void*, std::size_t), const void* f);

    PictureSize size_;
    int bands_;
    std::vector<Layer> layers_; // one for each run but the first
    // The tasks of the runs started (oneTBB's, kept out of this header,
    // which Qt's sources include).
    struct Tasks;
    std::unique_ptr<Tasks> tasks_;
};

} // namespace rivuly
