// oneTBB before Qt: Qt defines `emit` as a macro, and oneTBB uses the word.
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>
#include <tbb/task_group.h>

#include "render/raster_surface.h"

#include "common/tsan_edges.h"
#include "render/tail_walk.h"

#include <QPainter>
#include <algorithm>
#include <bit>
#include <cstring>

namespace rivuly {

namespace {

// Calls f(first, last) for each stretch of set bits of `tiles`, from bit 0 up.
template <typename F>
void ForEachStretch(std::uint64_t tiles, F f) {
    while (tiles != 0) {
        const int first = std::countr_zero(tiles);
        const int last = first + std::countr_one(tiles >> first) - 1;
        tiles &= last < 63 ? ~std::uint64_t{0} << (last + 1) : 0;
        f(first, last);
    }
}

} // namespace

struct RasterSurface::Runs {
    tbb::task_group group;
    char fork = 0; // the edges of the hand-overs for ThreadSanitizer
    char join = 0;
};

RasterSurface::RasterSurface(const QImage& background)
    : background_(kSize, kSize, QImage::Format_RGB32), runs_(std::make_unique<Runs>()) {
    background_.fill(kBackgroundColor);
    if (!background.isNull()) {
        QPainter painter(&background_);
        painter.drawImage(0, 0, background);
    }
    image_ = background_.copy();
}

RasterSurface::RasterSurface(const RasterSurface& other)
    : background_((other.runs_->group.wait(), TakeOver(&other.runs_->join), other.background_)),
      image_(other.image_),
      color_(other.color_),
      width_(other.width_),
      x_(other.x_),
      y_(other.y_),
      sharing_(other.sharing_),
      cleared_(other.cleared_),
      drawNow_(other.drawNow_),
      drawnKnown_(other.drawnKnown_),
      restoredAll_(other.restoredAll_),
      linesSinceClear_(other.linesSinceClear_),
      lines_(other.lines_),
      kept_(other.kept_),
      expected_(other.expected_),
      runCount_(other.runCount_),
      started_(other.started_),
      nextCut_(other.nextCut_),
      runs_(std::make_unique<Runs>()),
      layers_(other.layers_) {
    std::copy(std::begin(other.drawn_), std::end(other.drawn_), std::begin(drawn_));
    std::copy(std::begin(other.restored_), std::end(other.restored_), std::begin(restored_));
    // What the other's runs drew is in the image this copy shares until
    // now; the rest of the frame goes onto a copy of its own.
    if (started_ > 0) pixels_ = reinterpret_cast<std::uint32_t*>(image_.bits());
}

RasterSurface::~RasterSurface() noexcept {
    runs_->group.wait();
    TakeOver(&runs_->join);
}

void RasterSurface::Clear() {
    // Lines not yet finished are drawn first: their runs may be under way,
    // and the layers must be left empty. The clear then covers them.
    if (started_ > 0) Finish();
    kept_ = 0;
    drawNow_ = linesSinceClear_ < sharing_.threadsFrom;
    expected_ = linesSinceClear_;
    linesSinceClear_ = 0;
    if (drawNow_) {
        // Only the tiles the lines reached need the background back, when
        // they are known; else the whole of it.
        std::uint32_t* pixels = reinterpret_cast<std::uint32_t*>(image_.bits());
        if (drawnKnown_) {
            RestoreDrawn(pixels);
            for (int band = 0; band < kTileBands; ++band) restored_[band] |= drawn_[band];
        } else {
            CopyBackground(pixels, 0, kSize - 1);
            restoredAll_ = true;
        }
        std::fill(std::begin(drawn_), std::end(drawn_), 0);
        drawnKnown_ = true;
        cleared_ = false;
        return;
    }
    // A frame after one of threadsFrom lines or more is kept; the copy of
    // the background comes with its first run.
    cleared_ = true;
    drawnKnown_ = false;
    const auto most = static_cast<std::size_t>(
        std::clamp(std::min(sharing_.runs, tbb::this_task_arena::max_concurrency()), 1, 64));
    runCount_ = std::clamp<std::size_t>(expected_ / std::max<std::size_t>(sharing_.leastRun, 1), 1, most);
    nextCut_ = runCount_ > 1 ? Cut(1) : SIZE_MAX;
    if (layers_.size() < runCount_ - 1) {
        layers_.resize(runCount_ - 1);
        for (Layer& layer : layers_) layer.pixels.resize(std::size_t{kSize} * kSize);
    }
    // Room for a frame a little larger than the last, so that the lines
    // need not move while the runs read them.
    if (lines_.size() < expected_ + expected_ / 8) lines_.resize(expected_ + expected_ / 8);
}

void RasterSurface::CopyBackground(std::uint32_t* pixels, int top, int bottom) const {
    std::memcpy(pixels + std::size_t{kSize} * static_cast<std::size_t>(top), background_.constScanLine(top),
                sizeof(QRgb) * kSize * static_cast<std::size_t>(bottom - top + 1));
}

void RasterSurface::MarkDrawn(const Segment& s) {
    const Box box = PenBox(s);
    const int top = box.top / kTileRows;
    const int bottom = box.bottom / kTileRows;
    const int left = box.left / kTileColumns;
    const int right = box.right / kTileColumns;
    // Bits `left` to `right`, all set.
    const std::uint64_t tiles = (~std::uint64_t{0} >> (63 - right)) & (~std::uint64_t{0} << left);
    for (int band = top; band <= bottom; ++band) drawn_[band] |= tiles;
}

void RasterSurface::RestoreDrawn(std::uint32_t* pixels) const {
    for (int band = 0; band < kTileBands; ++band) {
        const int top = band * kTileRows;
        const int bottom = std::min(top + kTileRows, kSize) - 1;
        ForEachStretch(drawn_[band], [&](int first, int last) {
            const int left = first * kTileColumns;
            const int columns = std::min((last + 1) * kTileColumns, kSize) - left;
            const std::size_t bytes = sizeof(QRgb) * static_cast<std::size_t>(columns);
            for (int row = top; row <= bottom; ++row) {
                std::memcpy(pixels + std::size_t{kSize} * static_cast<std::size_t>(row) + left,
                            reinterpret_cast<const std::uint32_t*>(background_.constScanLine(row)) + left, bytes);
            }
        });
    }
}

QRegion RasterSurface::TakeChanges() {
    QRegion changes;
    if (restoredAll_ || !drawnKnown_) {
        // A whole copy of the background, or lines kept for the end of the
        // frame or walked on the workers, with no note of where they go.
        changes = QRegion(0, 0, kSize, kSize);
    } else {
        // Stretches of tiles side by side, band after band from the top:
        // the banded rectangles a region is made of.
        changes_.clear();
        for (int band = 0; band < kTileBands; ++band) {
            const int top = band * kTileRows;
            const int rows = std::min(top + kTileRows, kSize) - top;
            ForEachStretch(drawn_[band] | restored_[band], [&](int first, int last) {
                const int left = first * kTileColumns;
                changes_.emplace_back(left, top, std::min((last + 1) * kTileColumns, kSize) - left, rows);
            });
        }
        changes.setRects(changes_.data(), static_cast<int>(changes_.size()));
    }
    std::fill(std::begin(restored_), std::end(restored_), 0);
    restoredAll_ = false;
    return changes;
}

void RasterSurface::SetPenColor(std::uint32_t color) { color_ = ToRgb(color); }

void RasterSurface::MoveTo(DeviceContext, std::int32_t x, std::int32_t y) {
    x_ = x;
    y_ = y;
}

void RasterSurface::LineTo(DeviceContext, std::int32_t x, std::int32_t y) {
    // Only a line that reaches a row of the image is drawn or kept.
    if (Reaches(y_, y, width_)) {
        if (drawNow_) {
            // bits() each time: a copy of the surface shares the image until one of them draws.
            const Segment segment{x_, y_, x, y, width_};
            FillSegment(segment, color_, {reinterpret_cast<std::uint32_t*>(image_.bits()), kSize, kSize, 0, kSize - 1});
            MarkDrawn(segment);
        } else {
            if (kept_ == lines_.size()) MakeRoom();
            Line& line = lines_[kept_++];
            line.segment.x0 = x_;
            line.segment.y0 = y_;
            line.segment.x1 = x;
            line.segment.y1 = y;
            line.segment.width = width_;
            line.color = color_;
            if (kept_ == nextCut_) StartRun();
        }
        ++linesSinceClear_;
    }
    x_ = x;
    y_ = y;
}

void RasterSurface::MakeRoom() {
    // A move of the lines waits for the runs that read them.
    if (started_ > 0) {
        runs_->group.wait();
        TakeOver(&runs_->join);
    }
    lines_.resize(std::max<std::size_t>(2 * lines_.size(), 1024));
}

void RasterSurface::StartRun() {
    // Fetched here, on this thread, so that the image is detached before the
    // runs share its pixels. Its rows follow each other with no gap.
    if (started_ == 0) pixels_ = reinterpret_cast<std::uint32_t*>(image_.bits());
    const std::size_t run = started_++;
    const std::size_t begin = std::min(Cut(run), kept_);
    const std::size_t end = run + 1 == runCount_ ? kept_ : std::min(Cut(run + 1), kept_);
    nextCut_ = run + 2 < runCount_ ? Cut(run + 2) : SIZE_MAX;
    const Line* lines = lines_.data();
    std::uint32_t* pixels = pixels_;
    if (runCount_ == 1) { // the whole frame, here and now
        if (cleared_) CopyBackground(pixels, 0, kSize - 1);
        DrawRun(lines, begin, end, pixels, nullptr);
    } else if (run == 0) {
        const bool cleared = cleared_;
        Runs* edges = runs_.get();
        HandOver(&edges->fork);
        runs_->group.run([this, edges, lines, begin, end, pixels, cleared] {
            TakeOver(&edges->fork);
            if (cleared) CopyBackground(pixels, 0, kSize - 1);
            DrawRun(lines, begin, end, pixels, nullptr);
            HandOver(&edges->join);
        });
    } else {
        Layer* layer = &layers_[run - 1];
        Runs* edges = runs_.get();
        HandOver(&edges->fork);
        runs_->group.run([this, edges, lines, begin, end, layer] {
            TakeOver(&edges->fork);
            std::fill(std::begin(layer->spans), std::end(layer->spans), Span{});
            DrawRun(lines, begin, end, layer->pixels.data(), layer->spans);
            HandOver(&edges->join);
        });
    }
}

void RasterSurface::Finish() {
    if (!cleared_ && kept_ == 0) return;
    while (started_ < runCount_) StartRun();
    runs_->group.wait();
    TakeOver(&runs_->join);
    ComposeLayers(pixels_);
    cleared_ = false;
    kept_ = 0;
    started_ = 0;
    runCount_ = 1;
    nextCut_ = SIZE_MAX;
}

void RasterSurface::DrawRun(const Line* lines, std::size_t begin, std::size_t end, std::uint32_t* pixels,
                            Span* spans) const {
    const RowBand rows{pixels, kSize, kSize, 0, kSize - 1};
    for (std::size_t i = begin; i < end; ++i) {
        const Line& line = lines[i];
        FillSegment(line.segment, line.color, rows);
        if (spans == nullptr) continue;
        // The box the pen can reach widens the spans of the bands it crosses.
        const Box box = PenBox(line.segment);
        const auto left = static_cast<std::int16_t>(box.left);
        const auto right = static_cast<std::int16_t>(box.right);
        for (int band = box.top / kBandRows; band <= box.bottom / kBandRows; ++band) {
            Span& span = spans[band];
            span.left = std::min(span.left, left);
            span.right = std::max(span.right, right);
        }
    }
}

void RasterSurface::ComposeLayers(std::uint32_t* pixels) {
    const std::size_t runs = runCount_;
    if (runs == 1) return;
    // Band by band, the layers go onto the image in their order, a later one
    // over an earlier one, and are left empty for the next frame.
    Runs* edges = runs_.get();
    Layer* layers = layers_.data();
    const auto compose = [edges, layers, pixels, runs](const tbb::blocked_range<int>& bands) {
        TakeOver(&edges->fork);
        for (int band = bands.begin(); band != bands.end(); ++band) {
            const int top = band * kBandRows;
            const int bottom = std::min(top + kBandRows, kSize) - 1;
            for (std::size_t run = 1; run < runs; ++run) {
                Layer& layer = layers[run - 1];
                const Span span = layer.spans[band];
                for (int row = top; row <= bottom && span.left <= span.right; ++row) {
                    const std::size_t at = std::size_t{kSize} * static_cast<std::size_t>(row);
                    std::uint32_t* colors = layer.pixels.data() + at;
                    std::uint32_t* out = pixels + at;
                    for (int column = span.left; column <= span.right; ++column) {
                        const std::uint32_t color = colors[column];
                        out[column] = color != 0 ? color : out[column];
                        colors[column] = 0;
                    }
                }
            }
        }
        HandOver(&edges->join);
    };
    HandOver(&edges->fork);
    tbb::parallel_for(tbb::blocked_range<int>(0, kBands, 1), compose);
    TakeOver(&edges->join);
}

// The pen and line calls of Draw's walk over one chunk of swimmers, as
// LineTo keeps lines: the lines that may reach a row of the image, with the
// pen they were drawn in. Its calls are not virtual, so the walk has them
// inline.
struct RasterSurface::Recorder {
    Line* out;
    Chunk chunk;

    void SetPenColor(std::uint32_t color) { chunk.color = ToRgb(color); }
    void SetPenWidth(int width) { chunk.width = width; }
    void MoveTo(DeviceContext, std::int32_t x, std::int32_t y) {
        chunk.x = x;
        chunk.y = y;
        chunk.moved = true;
    }
    void LineTo(DeviceContext, std::int32_t x, std::int32_t y) {
        if (Reaches(chunk.y, y, chunk.width)) {
            Line& line = out[chunk.lines++];
            line.segment.x0 = chunk.x;
            line.segment.y0 = chunk.y;
            line.segment.x1 = x;
            line.segment.y1 = y;
            line.segment.width = chunk.width;
            line.color = chunk.color;
        }
        chunk.x = x;
        chunk.y = y;
        chunk.moved = true;
    }
};

bool RasterSurface::DrawTails(const Swarm& swarm, bool threeD) {
    // The frame's size is known before its walk: a line at most for each
    // segment of each tail in each pass.
    const std::size_t passCount = threeD ? 3 : 1;
    const std::size_t room = passCount * (Tail::kLength - 1) * static_cast<std::size_t>(std::max<int>(swarm.Count(), 0));
    const int workers = std::clamp(std::min(sharing_.runs, tbb::this_task_arena::max_concurrency()), 1, 64);
    if (workers < 2 || room < sharing_.walkFrom) return false;

    // The clear, as Clear makes it: a frame under way is drawn first, lines
    // kept and not yet drawn are dropped. The background comes back with
    // the first run.
    if (started_ > 0) Finish();
    kept_ = 0;
    cleared_ = false;
    drawNow_ = true; // the frame is whole when this returns: lines after it go straight on
    drawnKnown_ = false; // the walk draws anywhere, with no note of where
    const DeviceContext dc = GetDeviceContext();

    // Chunk c is chunk c % perPass of pass c / perPass. A chunk starts with
    // the pen the swimmer before it left; only the frame's first starts with
    // the surface's own. (No pass leans on the colour before it, nor on the
    // position.)
    const int count = swarm.Count();
    static constexpr TailPass kPasses[] = {TailPass::kShadow, TailPass::kMain, TailPass::kCentreLine};
    const TailPass* passes = threeD ? kPasses : kPasses + 1; // passCount of them
    const std::size_t perPass = (static_cast<std::size_t>(count) + kChunkSwimmers - 1) / kChunkSwimmers;
    const std::size_t chunkCount = passCount * perPass;

    // The runs: the chunks cut in their order into runs, as many as the
    // frame's room asks for (each chunk has room for as many lines as any
    // other, so the runs come out about even). Each run walks its chunks
    // one by one and draws each chunk's lines at once, while they are at
    // hand: the first run onto the image, the others into their layers.
    runCount_ = std::clamp<std::size_t>(room / std::max<std::size_t>(sharing_.leastRun, 1), 1,
                                        std::min(static_cast<std::size_t>(workers), std::max<std::size_t>(chunkCount, 1)));
    const std::size_t runs = runCount_;
    if (chunks_.size() < chunkCount) chunks_.resize(chunkCount);
    if (chunkLines_.size() < runs * kChunkLines) chunkLines_.resize(runs * kChunkLines);
    if (layers_.size() < runs - 1) {
        layers_.resize(runs - 1);
        for (Layer& layer : layers_) layer.pixels.resize(std::size_t{kSize} * kSize);
    }
    Runs* edges = runs_.get();
    Chunk* chunks = chunks_.data();
    std::uint32_t* pixels = reinterpret_cast<std::uint32_t*>(image_.bits());
    const Chunk start{0, color_, width_, false, x_, y_};
    const auto walkAndDraw = [&, edges, chunks, pixels](const tbb::blocked_range<std::size_t>& range) {
        TakeOver(&edges->fork);
        for (std::size_t run = range.begin(); run != range.end(); ++run) {
            std::uint32_t* target = pixels;
            Span* spans = nullptr;
            if (run == 0) {
                CopyBackground(pixels, 0, kSize - 1);
            } else {
                Layer& layer = layers_[run - 1];
                std::fill(std::begin(layer.spans), std::end(layer.spans), Span{});
                target = layer.pixels.data();
                spans = layer.spans;
            }
            Line* lines = chunkLines_.data() + run * kChunkLines;
            for (std::size_t c = chunkCount * run / runs; c < chunkCount * (run + 1) / runs; ++c) {
                const std::size_t pass = c / perPass;
                const int first = static_cast<int>(c % perPass) * kChunkSwimmers;
                Recorder recorder{lines, start};
                if (c > 0) recorder.chunk.width = WidthLeftBy(passes[first > 0 ? pass : pass - 1]);
                WalkTails(passes[pass], swarm, first, std::min(count, first + kChunkSwimmers), dc, recorder);
                DrawRun(lines, 0, recorder.chunk.lines, target, spans);
                chunks[c] = recorder.chunk;
            }
        }
        HandOver(&edges->join);
    };
    HandOver(&edges->fork);
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, runs, 1), walkAndDraw);
    TakeOver(&edges->join);
    ComposeLayers(pixels);
    runCount_ = 1;

    // The pen of the last chunk, the position of the last that moved it.
    if (chunkCount > 0) {
        color_ = chunks[chunkCount - 1].color;
        width_ = chunks[chunkCount - 1].width;
    }
    for (std::size_t c = chunkCount; c-- > 0;) {
        if (chunks[c].moved) {
            x_ = chunks[c].x;
            y_ = chunks[c].y;
            break;
        }
    }
    linesSinceClear_ = 0;
    for (std::size_t c = 0; c < chunkCount; ++c) linesSinceClear_ += chunks[c].lines;
    return true;
}

} // namespace rivuly
