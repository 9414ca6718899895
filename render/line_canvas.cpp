#include "render/line_canvas.h"

#include <tbb/task_arena.h>

#include <utility>

namespace rivuly {

LineCanvas::LineCanvas(std::uint32_t* pixels, const std::uint32_t* background, PictureSize size)
    : rows_{pixels, size.width, size.width, 0, size.height - 1}, background_(background), size_(size), tiles_(size),
      layers_(size) {}

// No more runs than the sharing allows, nor than the worker threads.
std::size_t LineCanvas::MostRuns() const {
    return static_cast<std::size_t>(
        std::clamp(std::min(sharing_.runs, tbb::this_task_arena::max_concurrency()), 1, kMostRuns));
}

// Runs of at least leastRun lines of a frame of `lines`, at most `most`.
std::size_t LineCanvas::RunsFor(std::size_t lines, std::size_t most) const {
    return std::clamp<std::size_t>(lines / std::max<std::size_t>(sharing_.leastRun, 1), 1, most);
}

// Draw's bound for the kept lines, after the room or the cuts moved.
void LineCanvas::SetKeepUpTo() { keepUpTo_ = drawNow_ ? 0 : std::min(lines_.size(), nextCut_); }

// The kept lines go out of the kept room, drawn or dropped; they still count.
void LineCanvas::EndKept() { linesSinceClear_ += std::exchange(keptCount_, 0); }

void LineCanvas::Clear() {
    // Lines not yet finished are drawn first: their runs may be under way,
    // and the layers must be left empty. The clear then covers them.
    if (started_ > 0) Finish();
    EndKept();
    drawNow_ = linesSinceClear_ < sharing_.threadsFrom;
    expected_ = linesSinceClear_;
    linesSinceClear_ = 0;
    if (drawNow_) {
        tiles_.Clear(rows_.pixels, background_);
        cleared_ = false;
        SetKeepUpTo();
        return;
    }
    // A frame after one of threadsFrom lines or more is kept; the copy of
    // the background comes with its first run.
    cleared_ = true;
    tiles_.drawn.all = true;
    runCount_ = RunsFor(expected_, MostRuns());
    nextCut_ = runCount_ > 1 ? Cut(1) : SIZE_MAX;
    layers_.MakeFor(runCount_);
    // Room for a frame a little larger than the last, so that the lines
    // need not move while the runs read them.
    if (lines_.size() < expected_ + expected_ / 8) lines_.resize(expected_ + expected_ / 8);
    SetKeepUpTo();
}

// A line drawn as it comes, a line that reaches no row, or a kept one where
// a run is to start or the room is full.
void LineCanvas::DrawOne(const Segment& segment, std::uint32_t pixel) {
    if (!Reaches(segment, size_.height)) return;
    if (drawNow_) {
        FillSegment(segment, pixel, rows_);
        tiles_.Mark(segment);
        ++linesSinceClear_;
        return;
    }
    if (keptCount_ == nextCut_) StartRun();
    if (keptCount_ == lines_.size()) MakeRoom();
    lines_[keptCount_++] = {segment, pixel};
    if (keptCount_ == nextCut_) StartRun();
    SetKeepUpTo();
}

void LineCanvas::MakeRoom() {
    // A move of the lines waits for the runs that read them.
    if (started_ > 0) layers_.Wait();
    lines_.resize(std::max<std::size_t>(2 * lines_.size(), 1024));
    SetKeepUpTo();
}

void LineCanvas::StartRun() {
    const std::size_t run = started_++;
    const std::size_t begin = std::min(Cut(run), keptCount_);
    const std::size_t end = run + 1 == runCount_ ? keptCount_ : std::min(Cut(run + 1), keptCount_);
    nextCut_ = run + 2 < runCount_ ? Cut(run + 2) : SIZE_MAX;
    SetKeepUpTo();
    const CanvasLine* from = lines_.data() + begin;
    const CanvasLine* to = lines_.data() + end;
    const std::uint32_t* background = cleared_ ? background_ : nullptr;
    if (runCount_ == 1) layers_.DrawRun(from, to, layers_.Open(0, rows_.pixels, background)); // here and now
    else layers_.Start(run, from, to, rows_.pixels, background);
}

void LineCanvas::Finish() {
    if (!cleared_ && keptCount_ == 0) return;
    while (started_ < runCount_) StartRun();
    layers_.Wait();
    layers_.Compose(runCount_, rows_.pixels);
    cleared_ = false;
    EndKept();
    started_ = 0;
    runCount_ = 1;
    nextCut_ = SIZE_MAX;
    SetKeepUpTo();
}

bool LineCanvas::Walks(std::size_t room) const { return MostRuns() >= 2 && room >= sharing_.walkFrom; }

void LineCanvas::DrawParts(std::size_t room, std::size_t count, std::size_t partRoom, Parts& parts) {
    // The clear, as Clear makes it: a frame under way is drawn first, lines
    // kept and not yet drawn are dropped; the first run copies the background.
    if (started_ > 0) Finish();
    keptCount_ = 0;
    cleared_ = false;
    runCount_ = 1;
    drawNow_ = true;         // the frame is whole when this returns: lines after it go straight on
    tiles_.drawn.all = true; // the walk draws anywhere, with no note of where
    SetKeepUpTo();
    // The parts cut in their order into runs, as many as the frame's room
    // asks for (each part has room for as many lines as any other, so the
    // runs come out about even). Each run walks its parts one by one and
    // draws each part's lines at once, while they are at hand.
    const std::size_t runs = RunsFor(room, std::min(MostRuns(), std::max<std::size_t>(count, 1)));
    if (partLines_.size() < runs * partRoom) partLines_.resize(runs * partRoom);
    layers_.MakeFor(runs);
    std::size_t drawnLines[kMostRuns] = {};
    const auto walkAndDraw = [&](std::size_t run) {
        const RunTarget target = layers_.Open(run, rows_.pixels, background_);
        CanvasLine* own = partLines_.data() + run * partRoom;
        for (std::size_t part = count * run / runs; part < count * (run + 1) / runs; ++part) {
            const std::size_t walked = parts.Walk(part, run, own);
            layers_.DrawRun(own, own + walked, target);
            drawnLines[run] += walked;
        }
    };
    layers_.ForEachRun(runs, walkAndDraw);
    layers_.Compose(runs, rows_.pixels);
    linesSinceClear_ = 0;
    for (std::size_t run = 0; run < runs; ++run) linesSinceClear_ += drawnLines[run];
}

} // namespace rivuly
