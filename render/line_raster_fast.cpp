// The fast fills: the same pixels as the rule (line_raster.cpp), worked out
// a row's run at a time, or read from the table of short segments' shapes.
#include "render/line_raster.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

#include "render/exact_division.h"
#include "render/line_rows.h"

namespace rivuly {
namespace {

using i64 = std::int64_t;

// Coordinates and widths up to these keep every product of the fast path
// inside 64 bits; beyond them a segment is drawn by the plain rule.
constexpr i64 kFastReach = i64{1} << 20;
constexpr i64 kFastWidth = 255;

bool Fast(const Segment& s) {
    for (const i64 c : {s.x0, s.y0, s.x1, s.y1})
        if (Abs(c) > kFastReach) return false;
    return s.width <= kFastWidth;
}

// The plain rule over the pixels a segment could reach: its box, widened by
// the pen, cut to the rows.
void FillBoxPlain(const Segment& s, std::uint32_t color, const PixelRows& rows) {
    const i64 reach = s.width <= 1 ? 0 : i64{s.width};
    const i64 top = std::max<i64>(std::min(s.y0, s.y1) - reach, rows.top);
    const i64 bottom = std::min<i64>(std::max(s.y0, s.y1) + reach, rows.bottom);
    const i64 left = std::max<i64>(std::min(s.x0, s.x1) - reach, 0);
    const i64 right = std::min<i64>(std::max(s.x0, s.x1) + reach, rows.columns - 1);
    for (i64 py = top; py <= bottom; ++py)
        for (i64 px = left; px <= right; ++px)
            if (Covers(s, px, py)) rows.pixels[py * rows.stride + px] = color;
}

// The pixels of every short segment of some widths, as one run per row. A
// segment's pixels depend only on its pen's width and on where its end lies
// from its start, so the runs of the many short segments of a frame are
// worked out once, by the row-by-row drawing below, and then only shifted
// into place.
class Shapes {
public:
    struct Run {
        std::int8_t from; // columns from the start's
        std::int8_t to;
    };
    struct Shape {
        std::int16_t top = 0;   // first row, from the start's
        std::int16_t rows = -1; // -1: not kept as runs
        std::uint32_t first = 0;
    };

    // Widths `least` to `most` (1 stands for every thin width), the end
    // within `reach` pixels of the start on each axis.
    /* 1 <= least <= most, reach + most < 100 */
    Shapes(int least, int most, int reach)
        : least_(least), most_(most), reach_(reach), side_(2 * reach + 1),
          shapes_(static_cast<std::size_t>((most - least + 1) * side_ * side_)) {
        Sketch sketch(reach, most);
        for (int w = least; w <= most; ++w)
            for (int ey = -reach; ey <= reach; ++ey)
                for (int ex = -reach; ex <= reach; ++ex) Make(w, ex, ey, sketch);
    }

    // The shape of a short segment kept as runs, or null.
    const Shape* Find(const Segment& s) const {
        const int w = std::max(s.width, 1);
        if (w < least_ || w > most_ || Abs(i64{s.x1} - s.x0) > reach_ || Abs(i64{s.y1} - s.y0) > reach_)
            return nullptr;
        const Shape& shape = shapes_[Index(w, s.x1 - s.x0, s.y1 - s.y0)];
        return shape.rows < 0 ? nullptr : &shape;
    }
    const Run* Runs(const Shape& shape) const { return runs_.data() + shape.first; }

private:
    // A picture that holds any short segment drawn from its middle, with
    // room to spare on every side: no pixel of it is clipped.
    struct Sketch {
        Sketch(int reach, int most) : middle(reach + most + 1), size(2 * middle + 1), pixels(size * size) {}
        int middle;
        int size;
        std::vector<std::uint32_t> pixels;
        PixelRows Rows() { return {pixels.data(), size, size, 0, size - 1}; }
    };

    std::size_t Index(int width, int ex, int ey) const {
        return static_cast<std::size_t>(((width - least_) * side_ + ey + reach_) * side_ + ex + reach_);
    }

    // The segment is drawn on the sketch the way any other is, and its rows
    // read back and rubbed out. (The line raster test holds every shape to
    // the rule, pixel for pixel.)
    void Make(int w, int ex, int ey, Sketch& sketch) {
        const int m = sketch.middle;
        const Segment s{m, m, m + ex, m + ey, w};
        if (w <= 1) FillThin(s, 1, sketch.Rows());
        else FillWide(s, 1, sketch.Rows());
        const int reach = w / 2; // the rule's own: no pixel further than half the width from the ends
        std::vector<Run> rows;
        bool single = true;
        int top = 0;
        for (int py = std::min(0, ey) - reach; py <= std::max(0, ey) + reach; ++py) {
            std::uint32_t* row = sketch.pixels.data() + (m + py) * sketch.size + m;
            int from = 1, to = 0;
            for (int px = std::min(0, ex) - reach; px <= std::max(0, ex) + reach; ++px) {
                if (row[px] == 0) continue;
                row[px] = 0;
                if (from > to) from = px;
                else if (to != px - 1) single = false; // not one run: left to the general way
                to = px;
            }
            if (rows.empty() && from > to) continue; // rows above the first covered one
            if (rows.empty()) top = py;
            rows.push_back({static_cast<std::int8_t>(from), static_cast<std::int8_t>(to)});
        }
        if (!single) return;
        while (!rows.empty() && rows.back().from > rows.back().to) rows.pop_back();
        Shape& shape = shapes_[Index(w, ex, ey)];
        shape = {static_cast<std::int16_t>(top), static_cast<std::int16_t>(rows.size()),
                 static_cast<std::uint32_t>(runs_.size())};
        runs_.insert(runs_.end(), rows.begin(), rows.end());
    }

    int least_, most_, reach_, side_;
    std::vector<Shape> shapes_;
    std::vector<Run> runs_;
};

// The window's frames: widths up to 11, ends within 9 pixels, all but a few
// segments of a running swarm's frame, whose tails step about 2 to 8 pixels
// a tick. Made at the first fill.
const Shapes& TheShapes() {
    static const Shapes shapes(1, 11, 9);
    return shapes;
}

// A frame at a larger picture's pixels (the screensaver's), whose pens and
// steps grow with it: widths up to 32, ends within 16 pixels, each width's
// shapes made at the first fill that asks for them, on whichever thread.
constexpr int kWideMost = 32;
constexpr int kWideReach = 16;
const Shapes* WideShapes(int width) {
    if (width > kWideMost) return nullptr;
    static std::once_flag made[kWideMost + 1];
    static std::unique_ptr<const Shapes> shapes[kWideMost + 1];
    const auto w = static_cast<std::size_t>(std::max(width, 1));
    std::call_once(made[w], [w] { shapes[w] = std::make_unique<const Shapes>(int(w), int(w), kWideReach); });
    return shapes[w].get();
}

// A short segment's rows, from its shape in the table.
void FillShape(const Segment& s, const Shapes& shapes, const Shapes::Shape& shape, std::uint32_t color,
               const PixelRows& rows) {
    const Shapes::Run* runs = shapes.Runs(shape);
    const i64 first = i64{s.y0} + shape.top;
    const i64 top = std::max<i64>(first, rows.top);
    const i64 bottom = std::min<i64>(first + shape.rows - 1, rows.bottom);
    const i64 lastColumn = rows.columns - 1;
    for (i64 py = top; py <= bottom; ++py) {
        const Shapes::Run run = runs[py - first];
        const i64 from = std::max<i64>(i64{s.x0} + run.from, 0);
        const i64 to = std::min<i64>(i64{s.x0} + run.to, lastColumn);
        if (from <= to) FillRun(rows.pixels + py * rows.stride, from, to, color);
    }
}

// The ways to fill a segment, each giving the pixels of the rule: the plain
// rule over the segment's box where the fast ways' products could leave 64
// bits; a short segment's shape from the table; row by row, a thin line's
// one pixel a step or a wide line's run a row.
struct FillWay {
    enum Kind { kPlainBox, kShape, kThin, kWide } kind;
    const Shapes* shapes = nullptr; // kShape's
    const Shapes::Shape* shape = nullptr;
};

FillWay WayToFill(const Segment& s) {
    if (!Fast(s)) return {FillWay::kPlainBox};
    if (const Shapes::Shape* shape = TheShapes().Find(s)) return {FillWay::kShape, &TheShapes(), shape};
    if (Abs(i64{s.x1} - s.x0) <= kWideReach && Abs(i64{s.y1} - s.y0) <= kWideReach)
        if (const Shapes* wide = WideShapes(s.width))
            if (const Shapes::Shape* shape = wide->Find(s)) return {FillWay::kShape, wide, shape};
    return {s.width <= 1 ? FillWay::kThin : FillWay::kWide};
}

} // namespace

void FillSegment(const Segment& segment, std::uint32_t color, const PixelRows& rows) {
    const FillWay way = WayToFill(segment);
    switch (way.kind) {
    case FillWay::kPlainBox: FillBoxPlain(segment, color, rows); break;
    case FillWay::kShape: FillShape(segment, *way.shapes, *way.shape, color, rows); break;
    case FillWay::kThin: FillThin(segment, color, rows); break;
    case FillWay::kWide: FillWide(segment, color, rows); break;
    }
}

} // namespace rivuly
