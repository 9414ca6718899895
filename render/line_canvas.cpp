// The canvas's frame, however it comes: its clear, its lines, their runs on
// oneTBB's workers and the layers they are drawn into, and the tiles it
// changed.
#include "render/line_canvas.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>
#include <tbb/task_group.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/tsan_edges.h"

namespace rivuly {

namespace {

constexpr int kSize = LineCanvas::kSize;
constexpr std::size_t kPixels = std::size_t{kSize} * kSize;

// Rows of the picture that the layers go onto it in together, a band.
constexpr int kBandRows = 16;
constexpr int kBands = (kSize + kBandRows - 1) / kBandRows;

// The box of the pixels a line can cover, cut to the picture: half the pen's
// width around the ends (the rule, Covers, reaches no further), none for a
// plain line. Rows top to bottom, columns left to right. Inlined where it
// is used: a call per line is a good part of a short line's cost.
struct Box {
    int top, bottom, left, right;
};
[[gnu::always_inline]] inline Box PenBox(const Segment& s) {
    const std::int64_t reach = std::max(s.width, 1) / 2;
    const auto cut = [](std::int64_t v) { return static_cast<int>(std::clamp<std::int64_t>(v, 0, kSize - 1)); };
    return {cut(std::int64_t{std::min(s.y0, s.y1)} - reach), cut(std::int64_t{std::max(s.y0, s.y1)} + reach),
            cut(std::int64_t{std::min(s.x0, s.x1)} - reach), cut(std::int64_t{std::max(s.x0, s.x1)} + reach)};
}

// The columns a layer was drawn on in one band.
struct Span {
    std::int16_t left = kSize;
    std::int16_t right = -1;
};

// A run of lines drawn into a layer: each pixel holds the pixel of the last
// line of the run that covered it, or 0 (every pixel of a line is opaque, so
// no line leaves 0). Left all 0 by the frame that used it.
struct Layer {
    std::vector<std::uint32_t> pixels;
    Span spans[kBands];
};

// The edges of the hand-overs to the workers and back, for ThreadSanitizer
// (tsan_edges.h), where a task finds them before it reads anything of its
// own: oneTBB hands a task's memory on out of ThreadSanitizer's sight, and a
// task's first read of its captures would look unguarded.
char forkEdge = 0;
char joinEdge = 0;

void CopyPicture(std::uint32_t* to, const std::uint32_t* from) {
    std::memcpy(to, from, sizeof(std::uint32_t) * kPixels);
}

// What the canvas notes of its tiles: those drawn on since the last clear
// by lines drawn as they come, all the picture differs from the background
// in unless `drawn.all` (a kept or walked frame may draw anywhere, and the
// clear after it copies the whole background); and those that clears since
// the last TakeChanges put the background back on (all: one of them copied
// the whole of it).
struct TileNotes {
    using Tiles = LineCanvas::Tiles;
    static constexpr int kTileWidth = LineCanvas::kTileWidth;
    static constexpr int kTileHeight = LineCanvas::kTileHeight;

    Tiles drawn;
    Tiles restored{true};
    Tiles changes; // what TakeChanges hands out

    // The tiles a line drawn as it comes may reach.
    void Mark(const Segment& s) {
        const Box box = PenBox(s);
        const int top = box.top / kTileHeight;
        const int bottom = box.bottom / kTileHeight;
        const int left = box.left / kTileWidth;
        const int right = box.right / kTileWidth;
        // Bits `left` to `right`, all set.
        const std::uint64_t tiles = (~std::uint64_t{0} >> (63 - right)) & (~std::uint64_t{0} << left);
        for (int row = top; row <= bottom; ++row) drawn.rows[row] |= tiles;
    }

    // The clear of a frame drawn as it comes: only the tiles the lines
    // reached need the background back, when they are known; else the whole
    // of it.
    void Clear(std::uint32_t* pixels, const std::uint32_t* background) {
        if (drawn.all) {
            CopyPicture(pixels, background);
            restored.all = true;
        } else {
            drawn.ForEachStretch([pixels, background](int left, int top, int width, int height) {
                const std::size_t bytes = sizeof(std::uint32_t) * static_cast<std::size_t>(width);
                for (int row = top; row < top + height; ++row) {
                    const std::size_t at =
                        std::size_t{kSize} * static_cast<std::size_t>(row) + static_cast<std::size_t>(left);
                    std::memcpy(pixels + at, background + at, bytes);
                }
            });
            for (int row = 0; row < LineCanvas::kTileRows; ++row) restored.rows[row] |= drawn.rows[row];
        }
        drawn = Tiles{};
    }

    const Tiles& Take() {
        // A whole copy of the background, or lines kept for the end of the
        // frame or walked on the workers, with no note of where they go: all.
        changes.all = restored.all || drawn.all;
        for (int row = 0; row < LineCanvas::kTileRows; ++row) changes.rows[row] = drawn.rows[row] | restored.rows[row];
        restored = Tiles{};
        return changes;
    }
};

// Draws the lines onto `target`, widening the spans of a layer's bands as
// they go.
void DrawRun(const CanvasLine* from, const CanvasLine* to, std::uint32_t* target, Span* spans) {
    const PixelRows rows{target, kSize, kSize, 0, kSize - 1};
    for (const CanvasLine* line = from; line != to; ++line) {
        FillSegment(line->segment, line->pixel, rows);
        if (spans == nullptr) continue;
        // The box the pen can reach widens the spans of the bands it crosses.
        const Box box = PenBox(line->segment);
        const auto left = static_cast<std::int16_t>(box.left);
        const auto right = static_cast<std::int16_t>(box.right);
        for (int band = box.top / kBandRows; band <= box.bottom / kBandRows; ++band) {
            Span& span = spans[band];
            span.left = std::min(span.left, left);
            span.right = std::max(span.right, right);
        }
    }
}

// Band by band, the layers of runs 1 to count - 1 go onto the picture in
// their order, a later one over an earlier one, on the workers, and are left
// empty for the next frame.
void ComposeLayers(Layer* layers, std::size_t count, std::uint32_t* picture) {
    if (count == 1) return;
    const auto compose = [layers, picture, count](const tbb::blocked_range<int>& bands) {
        TakeOver(&forkEdge);
        for (int band = bands.begin(); band != bands.end(); ++band) {
            const int top = band * kBandRows;
            const int bottom = std::min(top + kBandRows, kSize) - 1;
            for (std::size_t run = 1; run < count; ++run) {
                Layer& layer = layers[run - 1];
                const Span span = layer.spans[band];
                for (int row = top; row <= bottom && span.left <= span.right; ++row) {
                    const std::size_t at = std::size_t{kSize} * static_cast<std::size_t>(row);
                    std::uint32_t* colors = layer.pixels.data() + at;
                    std::uint32_t* out = picture + at;
                    for (int column = span.left; column <= span.right; ++column) {
                        const std::uint32_t color = colors[column];
                        out[column] = color != 0 ? color : out[column];
                        colors[column] = 0;
                    }
                }
            }
        }
        HandOver(&joinEdge);
    };
    HandOver(&forkEdge);
    tbb::parallel_for(tbb::blocked_range<int>(0, kBands, 1), compose);
    TakeOver(&joinEdge);
}

} // namespace

struct LineCanvas::State {
    State(std::uint32_t* picture, const std::uint32_t* background, Kept& kept)
        : pixels(picture), background(background), kept(kept) {}

    std::uint32_t* pixels;
    const std::uint32_t* background;
    Sharing sharing;
    bool cleared = false; // the picture goes back to the background before the lines
    bool drawNow = true;  // lines are drawn as they come, not kept for Finish
    TileNotes tiles;
    // The lines since the last clear, but for those kept and not yet
    // finished (kept.count more).
    std::size_t linesSinceClear = 0;
    // The room of the kept lines (the canvas's Kept). It is kept from frame
    // to frame: it grows to the largest frame and a little more, no
    // further. It never moves while a run reads it.
    std::vector<CanvasLine> lines;
    Kept& kept;
    // The runs of a kept frame: cut at multiples of 1 / runCount of the
    // lines expected (as many as the frame before had); `started` of them
    // are with the workers.
    std::size_t expected = 0;
    std::size_t runCount = 1;
    std::size_t started = 0;
    std::size_t nextCut = SIZE_MAX; // the count of lines that starts the next run
    tbb::task_group runs;
    // Made at the first frame drawn in runs, one for each run after the
    // first, and kept.
    std::vector<Layer> layers;
    // Each run of a frame in parts has room here for the lines of one part;
    // the room grows to the largest frame, no further.
    std::vector<CanvasLine> partLines;

    // The runs a frame may be cut into: no more than the sharing allows,
    // nor than the worker threads.
    std::size_t MostRuns() const {
        return static_cast<std::size_t>(
            std::clamp(std::min(sharing.runs, tbb::this_task_arena::max_concurrency()), 1, kMostRuns));
    }
    // Runs of at least leastRun lines of a frame of `lines`, at most `most`.
    std::size_t RunsFor(std::size_t lines, std::size_t most) const {
        return std::clamp<std::size_t>(lines / std::max<std::size_t>(sharing.leastRun, 1), 1, most);
    }
    void MakeLayers(std::size_t runs) {
        if (layers.size() >= runs - 1) return;
        layers.resize(runs - 1);
        for (Layer& layer : layers) layer.pixels.resize(kPixels);
    }
    void WaitForRuns() {
        runs.wait();
        TakeOver(&joinEdge);
    }
    // Where run `run` of the frame begins in `lines`, as it was cut.
    std::size_t Cut(std::size_t run) const { return expected * run / runCount; }
    // Draw's own room for the kept lines, after the room or the cuts moved.
    void LetDrawKeep() {
        kept.lines = lines.data();
        kept.upTo = drawNow ? 0 : std::min(lines.size(), nextCut);
    }
    // The kept lines go out of the kept room, drawn or dropped; they still count.
    void EndKept() {
        linesSinceClear += kept.count;
        kept.count = 0;
    }

    void Clear();
    void DrawOne(const Segment& segment, std::uint32_t pixel);
    void MakeRoom();
    void StartRun();
    void Finish();
    void DrawParts(std::size_t room, std::size_t count, std::size_t partRoom, Parts& parts);
    void CopyBackground() const { CopyPicture(pixels, background); }
};

void LineCanvas::State::Clear() {
    // Lines not yet finished are drawn first: their runs may be under way,
    // and the layers must be left empty. The clear then covers them.
    if (started > 0) Finish();
    EndKept();
    drawNow = linesSinceClear < sharing.threadsFrom;
    expected = linesSinceClear;
    linesSinceClear = 0;
    if (drawNow) {
        tiles.Clear(pixels, background);
        cleared = false;
        LetDrawKeep();
        return;
    }
    // A frame after one of threadsFrom lines or more is kept; the copy of
    // the background comes with its first run.
    cleared = true;
    tiles.drawn.all = true;
    runCount = RunsFor(expected, MostRuns());
    nextCut = runCount > 1 ? Cut(1) : SIZE_MAX;
    MakeLayers(runCount);
    // Room for a frame a little larger than the last, so that the lines
    // need not move while the runs read them.
    if (lines.size() < expected + expected / 8) lines.resize(expected + expected / 8);
    LetDrawKeep();
}

// A line drawn as it comes, a line that reaches no row, or a kept one where
// a run is to start or the room is full.
void LineCanvas::State::DrawOne(const Segment& segment, std::uint32_t pixel) {
    if (!LineCanvas::Reaches(segment)) return;
    if (drawNow) {
        FillSegment(segment, pixel, {pixels, kSize, kSize, 0, kSize - 1});
        tiles.Mark(segment);
        ++linesSinceClear;
        return;
    }
    if (kept.count == nextCut) StartRun();
    if (kept.count == lines.size()) MakeRoom();
    lines[kept.count++] = {segment, pixel};
    if (kept.count == nextCut) StartRun();
    LetDrawKeep();
}

void LineCanvas::State::MakeRoom() {
    // A move of the lines waits for the runs that read them.
    if (started > 0) WaitForRuns();
    lines.resize(std::max<std::size_t>(2 * lines.size(), 1024));
    LetDrawKeep();
}

void LineCanvas::State::StartRun() {
    const std::size_t run = started++;
    const std::size_t begin = std::min(Cut(run), kept.count);
    const std::size_t end = run + 1 == runCount ? kept.count : std::min(Cut(run + 1), kept.count);
    nextCut = run + 2 < runCount ? Cut(run + 2) : SIZE_MAX;
    LetDrawKeep();
    const CanvasLine* from = lines.data() + begin;
    const CanvasLine* to = lines.data() + end;
    if (runCount == 1) { // the whole frame, here and now
        if (cleared) CopyBackground();
        DrawRun(from, to, pixels, nullptr);
    } else if (run == 0) {
        const bool clear = cleared;
        HandOver(&forkEdge);
        runs.run([this, from, to, clear] {
            TakeOver(&forkEdge);
            if (clear) CopyBackground();
            DrawRun(from, to, pixels, nullptr);
            HandOver(&joinEdge);
        });
    } else {
        Layer* layer = &layers[run - 1];
        HandOver(&forkEdge);
        runs.run([from, to, layer] {
            TakeOver(&forkEdge);
            std::fill(std::begin(layer->spans), std::end(layer->spans), Span{});
            DrawRun(from, to, layer->pixels.data(), layer->spans);
            HandOver(&joinEdge);
        });
    }
}

void LineCanvas::State::Finish() {
    if (!cleared && kept.count == 0) return;
    while (started < runCount) StartRun();
    WaitForRuns();
    ComposeLayers(layers.data(), runCount, pixels);
    cleared = false;
    EndKept();
    started = 0;
    runCount = 1;
    nextCut = SIZE_MAX;
    LetDrawKeep();
}

void LineCanvas::State::DrawParts(std::size_t room, std::size_t count, std::size_t partRoom, Parts& parts) {
    // The clear, as Clear makes it: a frame under way is drawn first, lines
    // kept and not yet drawn are dropped. The background comes back with
    // the first run.
    if (started > 0) Finish();
    kept.count = 0;
    cleared = false;
    drawNow = true;   // the frame is whole when this returns: lines after it go straight on
    tiles.drawn.all = true; // the walk draws anywhere, with no note of where
    LetDrawKeep();

    // The parts cut in their order into runs, as many as the frame's room
    // asks for (each part has room for as many lines as any other, so the
    // runs come out about even). Each run walks its parts one by one and
    // draws each part's lines at once, while they are at hand: the first
    // run onto the picture, the others into their layers.
    runCount = RunsFor(room, std::min(MostRuns(), std::max<std::size_t>(count, 1)));
    const std::size_t runCut = runCount;
    if (partLines.size() < runCut * partRoom) partLines.resize(runCut * partRoom);
    MakeLayers(runCut);
    std::size_t drawnLines[kMostRuns] = {};
    const auto walkAndDraw = [&](const tbb::blocked_range<std::size_t>& range) {
        TakeOver(&forkEdge);
        for (std::size_t run = range.begin(); run != range.end(); ++run) {
            std::uint32_t* target = pixels;
            Span* spans = nullptr;
            if (run == 0) {
                CopyBackground();
            } else {
                Layer& layer = layers[run - 1];
                std::fill(std::begin(layer.spans), std::end(layer.spans), Span{});
                target = layer.pixels.data();
                spans = layer.spans;
            }
            CanvasLine* own = partLines.data() + run * partRoom;
            for (std::size_t part = count * run / runCut; part < count * (run + 1) / runCut; ++part) {
                const std::size_t walked = parts.Walk(part, run, own);
                DrawRun(own, own + walked, target, spans);
                drawnLines[run] += walked;
            }
        }
        HandOver(&joinEdge);
    };
    HandOver(&forkEdge);
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, runCut, 1), walkAndDraw);
    TakeOver(&joinEdge);
    ComposeLayers(layers.data(), runCount, pixels);
    runCount = 1;
    linesSinceClear = 0;
    for (std::size_t run = 0; run < runCut; ++run) linesSinceClear += drawnLines[run];
}

LineCanvas::LineCanvas(std::uint32_t* pixels, const std::uint32_t* background)
    : state_(std::make_unique<State>(pixels, background, kept_)) {}

LineCanvas::~LineCanvas() noexcept { state_->WaitForRuns(); }

void LineCanvas::MovePixels(std::uint32_t* pixels) { state_->pixels = pixels; }
void LineCanvas::Clear() { state_->Clear(); }
void LineCanvas::DrawOne(const Segment& segment, std::uint32_t pixel) { state_->DrawOne(segment, pixel); }
void LineCanvas::Finish() { state_->Finish(); }
bool LineCanvas::Unfinished() const { return state_->cleared || kept_.count > 0; }

bool LineCanvas::Walks(std::size_t room) const { return state_->MostRuns() >= 2 && room >= state_->sharing.walkFrom; }

void LineCanvas::DrawParts(std::size_t room, std::size_t count, std::size_t partRoom, Parts& parts) {
    state_->DrawParts(room, count, partRoom, parts);
}

const LineCanvas::Tiles& LineCanvas::TakeChanges() { return state_->tiles.Take(); }
void LineCanvas::SetSharing(Sharing sharing) { state_->sharing = sharing; }
LineCanvas::Sharing LineCanvas::GetSharing() const { return state_->sharing; }

} // namespace rivuly
