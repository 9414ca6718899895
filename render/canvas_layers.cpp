/*
 * Draws a long list of lines as several runs at once and puts them together so that the result
 * looks drawn in order. Run 0 goes straight into the picture, and each later run into a layer of
 * its own that starts out all zero. MakeFor must come before the runs start, and Compose after
 * they have finished, because it reads and clears the layers they write.
 */
#include "render/canvas_layers.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_group.h>

#include <algorithm>

#include "common/tsan_edges.h"
#include "render/tile_notes.h"

namespace rivuly {

namespace {
// Where a task finds its hand-over before it reads anything of its own
// (tsan_edges.h): oneTBB hands a task's memory on out of ThreadSanitizer's
// sight, and a task's first read of its captures would look unguarded.
TsanEdges edges;
} // namespace

struct CanvasLayers::Tasks {
    tbb::task_group runs;
};

// The division rounds up, so a height of 2 * kBandRows + 1 gives three bands, the last one row
// high.
CanvasLayers::CanvasLayers(PictureSize size)
    : size_(size), bands_((size.height + kBandRows - 1) / kBandRows), tasks_(std::make_unique<Tasks>()) {}

// Tasks hold `this` and write into the layers, so they must end before the members go.
CanvasLayers::~CanvasLayers() noexcept { Wait(); }

// `runs` must be at least 1, as the subtraction is unsigned. Layers are kept for later pictures
// and never shrink; new pixels start at zero, which Compose reads as undrawn.
void CanvasLayers::MakeFor(std::size_t runs) {
    if (layers_.size() >= runs - 1) return;
    layers_.resize(runs - 1);
    for (Layer& layer : layers_) {
        layer.pixels.resize(static_cast<std::size_t>(size_.width) * static_cast<std::size_t>(size_.height));
        layer.columns.resize(static_cast<std::size_t>(bands_));
    }
}

RunTarget CanvasLayers::Open(std::size_t run, std::uint32_t* picture, const std::uint32_t* background) {
    if (run == 0) {
        if (background != nullptr) CopyPicture(picture, background, size_);
        return {picture, nullptr};
    }
    Layer& layer = layers_[run - 1];
    // Only the columns are reset here; the pixels are already zero because Compose clears what it
    // merges.
    std::fill(layer.columns.begin(), layer.columns.end(), DrawnColumns{});
    return {layer.pixels.data(), layer.columns.data()};
}

void CanvasLayers::DrawRun(const CanvasLine* from, const CanvasLine* to, RunTarget target) const {
    const PixelRows rows{target.pixels, size_.width, size_.width, 0, size_.height - 1};
    for (const CanvasLine* line = from; line != to; ++line) {
        FillSegment(line->segment, line->pixel, rows);
        if (target.columns == nullptr) continue;
        // The box the pen can reach widens the columns of the bands it crosses.
        const PenBox box = PenBoxOf(line->segment, size_);
        for (int band = box.top / kBandRows; band <= box.bottom / kBandRows; ++band) {
            DrawnColumns& columns = target.columns[band];
            columns.left = std::min(columns.left, box.left);
            columns.right = std::max(columns.right, box.right);
        }
    }
}

// Returns at once; the lines, picture and background are held by pointer and must outlive the
// task, up to Wait.
void CanvasLayers::Start(std::size_t run, const CanvasLine* from, const CanvasLine* to, std::uint32_t* picture,
                         const std::uint32_t* background) {
    HandOut(edges);
    tasks_->runs.run(Handed<edges>([this, run, from, to, picture, background] {
        DrawRun(from, to, Open(run, picture, background));
    }));
}

void CanvasLayers::Wait() {
    tasks_->runs.wait();
    TakeBack(edges);
}

// Returns when every run is done, so `f` may live on the caller's stack; `each` may be called from
// several threads at once.
void CanvasLayers::ForEachRunOf(std::size_t runs, void (*each)(const void*, std::size_t), const void* f) {
    HandOut(edges);
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, runs, 1),
                      Handed<edges>([each, f](const tbb::blocked_range<std::size_t>& range) {
                          for (std::size_t run = range.begin(); run != range.end(); ++run) each(f, run);
                      }));
    TakeBack(edges);
}

void CanvasLayers::Compose(std::size_t runs, std::uint32_t* picture) {
    if (runs <= 1) return;
    const auto compose = [this, runs, picture](const tbb::blocked_range<int>& bands) {
        const std::size_t stride = static_cast<std::size_t>(size_.width);
        for (int band = bands.begin(); band != bands.end(); ++band) {
            const int top = band * kBandRows;
            const int bottom = std::min(top + kBandRows, size_.height) - 1;
            // Ascending order lets a later run cover an earlier one: where runs 1 and 2 both drew
            // a pixel, run 2's stays.
            for (std::size_t run = 1; run < runs; ++run) {
                Layer& layer = layers_[run - 1];
                const DrawnColumns columns = layer.columns[static_cast<std::size_t>(band)];
                for (int row = top; row <= bottom && columns.left <= columns.right; ++row) {
                    const std::size_t at = stride * static_cast<std::size_t>(row);
                    std::uint32_t* colors = layer.pixels.data() + at;
                    std::uint32_t* out = picture + at;
                    for (int column = columns.left; column <= columns.right; ++column) {
                        const std::uint32_t color = colors[column];
                        out[column] = color != 0 ? color : out[column];
                        // Leaves the layer blank for its next use.
                        colors[column] = 0;
                    }
                }
            }
        }
    };
    HandOut(edges);
    // Bands share no rows, so the workers never write the same pixel.
    tbb::parallel_for(tbb::blocked_range<int>(0, bands_, 1), Handed<edges>(compose));
    TakeBack(edges);
}

} // namespace rivuly
