// The fast fills: the same pixels as the rule (line_raster.cpp), worked out
// a row's run at a time, or read from the table of short segments' shapes.
#include "render/line_raster.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "render/exact_division.h"

namespace rivuly {
namespace {

using i64 = std::int64_t;

// The largest k with k * k <= n. /* 0 <= n < 2^62 */
i64 ISqrt(i64 n) {
    i64 k = static_cast<i64>(std::sqrt(static_cast<double>(n)));
    while (k > 0 && k * k > n) --k;
    while ((k + 1) * (k + 1) <= n) ++k;
    return k;
}

// floor((n + k * dn) / d) for k = 0, 1, 2 ... with no division per step.
class FloorSteps {
public:
    FloorSteps() = default;
    FloorSteps(i64 n, i64 dn, i64 d) /* d > 0 */
        : q_(FloorDiv(n, d)), r_(n - q_ * d), dq_(FloorDiv(dn, d)), dr_(dn - dq_ * d), d_(d) {}
    i64 Value() const { return q_; }
    void Step() {
        q_ += dq_;
        r_ += dr_;
        if (r_ >= d_) r_ -= d_, ++q_;
    }

private:
    i64 q_ = 0;
    i64 r_ = 0;
    i64 dq_ = 0;
    i64 dr_ = 0;
    i64 d_ = 1;
};

constexpr i64 kAll = i64{1} << 40; // beyond any column of the fast path

// The whole pixels px of one row with lo <= alpha * px + beta <= hi, row
// after row, while beta moves on by dbeta each row.
class RowConstraint {
public:
    RowConstraint() = default;
    RowConstraint(i64 alpha, i64 beta, i64 dbeta, i64 lo, i64 hi) {
        if (alpha < 0) {
            alpha = -alpha, beta = -beta, dbeta = -dbeta;
            std::swap(lo, hi);
            lo = -lo, hi = -hi;
        }
        level_ = alpha == 0;
        if (level_) {
            beta_ = beta, dbeta_ = dbeta, lo_ = lo, hi_ = hi;
        } else {
            from_ = FloorSteps(beta - lo, dbeta, alpha); // ceil((lo - beta) / alpha), negated
            to_ = FloorSteps(hi - beta, -dbeta, alpha);  // floor((hi - beta) / alpha)
        }
    }
    i64 From() const { return level_ ? (Inside() ? -kAll : kAll) : -from_.Value(); }
    i64 To() const { return level_ ? (Inside() ? kAll : -kAll) : to_.Value(); }
    void Step() {
        if (level_) {
            beta_ += dbeta_;
        } else {
            from_.Step();
            to_.Step();
        }
    }

private:
    bool Inside() const { return lo_ <= beta_ && beta_ <= hi_; }

    bool level_ = true;
    FloorSteps from_, to_;
    i64 beta_ = 0, dbeta_ = 0, lo_ = 0, hi_ = 0;
};

// Coordinates and widths up to these keep every product of the fast path
// inside 64 bits; beyond them a segment is drawn by the plain rule.
constexpr i64 kFastReach = i64{1} << 20;
constexpr i64 kFastWidth = 255;

bool Fast(const Segment& s) {
    for (const i64 c : {s.x0, s.y0, s.x1, s.y1})
        if (Abs(c) > kFastReach) return false;
    return s.width <= kFastWidth;
}

// Sets pixels from to to of a row. The short runs of a frame are written in
// a fixed few stores that may overlap, rather than pixel by pixel: a loop
// whose length changes from run to run costs more than the stores. Inlined
// into the row loops: a call per row is a good part of a short run's cost.
[[gnu::always_inline]] inline void Fill(std::uint32_t* row, i64 from, i64 to, std::uint32_t color) {
    const i64 length = to - from + 1;
    if (length <= 3) {
        row[from] = color;
        row[(from + to) / 2] = color;
        row[to] = color;
    } else if (length <= 16) {
        const std::uint32_t quad[4] = {color, color, color, color};
        std::memcpy(row + from, quad, sizeof quad);
        std::memcpy(row + std::min(from + 4, to - 3), quad, sizeof quad);
        std::memcpy(row + std::min(from + 8, to - 3), quad, sizeof quad);
        std::memcpy(row + to - 3, quad, sizeof quad);
    } else {
        std::fill(row + from, row + to + 1, color);
    }
}

void FillThin(const Segment& s, std::uint32_t color, const PixelRows& rows) {
    const i64 dx = i64{s.x1} - s.x0;
    const i64 dy = i64{s.y1} - s.y0;
    const i64 lastColumn = rows.columns - 1;
    if (dx == 0 && dy == 0) {
        if (s.x0 >= 0 && s.x0 <= lastColumn && s.y0 >= rows.top && s.y0 <= rows.bottom)
            rows.pixels[s.y0 * rows.stride + s.x0] = color;
        return;
    }
    if (Abs(dx) >= Abs(dy)) {
        // One pixel per column; row b = floor(y0 + (x - x0) * dy / dx + 1/2).
        const i64 d = Abs(dx);
        const i64 n = dx < 0 ? -dy : dy;
        const i64 from = std::max<i64>(std::min(s.x0, s.x1), 0);
        const i64 to = std::min<i64>(std::max(s.x0, s.x1), lastColumn);
        if (from > to) return;
        FloorSteps b(2 * s.y0 * d + 2 * (from - s.x0) * n + d, 2 * n, 2 * d);
        for (i64 x = from; x <= to; ++x, b.Step()) {
            const i64 y = b.Value();
            if (y >= rows.top && y <= rows.bottom) rows.pixels[y * rows.stride + x] = color;
        }
    } else {
        // One pixel per row; column b = floor(x0 + (y - y0) * dx / dy + 1/2).
        const i64 d = Abs(dy);
        const i64 n = dy < 0 ? -dx : dx;
        const i64 from = std::max<i64>(std::min(s.y0, s.y1), rows.top);
        const i64 to = std::min<i64>(std::max(s.y0, s.y1), rows.bottom);
        if (from > to) return;
        FloorSteps b(2 * s.x0 * d + 2 * (from - s.y0) * n + d, 2 * n, 2 * d);
        for (i64 y = from; y <= to; ++y, b.Step()) {
            const i64 x = b.Value();
            if (x >= 0 && x <= lastColumn) rows.pixels[y * rows.stride + x] = color;
        }
    }
}

// isqrt for the small numbers of the round ends of the usual widths.
class SmallRoots {
public:
    static constexpr i64 kMost = 4096;
    SmallRoots() {
        for (i64 n = 0; n <= kMost; ++n) roots_[static_cast<std::size_t>(n)] = static_cast<std::uint8_t>(ISqrt(n));
    }
    i64 Of(i64 n) const { return n <= kMost ? roots_[static_cast<std::size_t>(n)] : ISqrt(n); }

private:
    std::uint8_t roots_[kMost + 1];
};

const SmallRoots kSmallRoots;

// The run of a row that lies within a round end: the pixels px with
// (2 px + c)^2 <= w^2 - g^2, g the doubled row offset from the end's centre.
void WidenByEnd(i64 w2, i64 g, i64 c, i64& from, i64& to) {
    const i64 room = w2 - g * g;
    if (room < 0) return;
    const i64 h = kSmallRoots.Of(room);
    from = std::min(from, CeilDiv<i64>(-h - c, 2));
    to = std::max(to, FloorDiv<i64>(h - c, 2));
}

// Row by row, the covered run is the widest of three: the two round ends and
// the strip between them. The pen's shape is convex, so their union on a row
// is one run from the leftmost start to the rightmost end.
void FillWide(const Segment& s, std::uint32_t color, const PixelRows& rows) {
    const i64 w = s.width;
    const i64 w2 = w * w;
    const i64 half = w % 2 == 0 ? 1 : 0;
    const i64 ex = i64{s.x1} - s.x0;
    const i64 ey = i64{s.y1} - s.y0;
    // Doubled offsets from the start's centre: fx = 2 px + cx, fy = 2 py + cy.
    const i64 cx = half - 2 * i64{s.x0};
    const i64 cy = half - 2 * i64{s.y0};
    const i64 top = std::max<i64>(CeilDiv<i64>(std::min<i64>(0, 2 * ey) - w - cy, 2), rows.top);
    const i64 bottom = std::min<i64>(FloorDiv<i64>(std::max<i64>(0, 2 * ey) + w - cy, 2), rows.bottom);
    const i64 left = CeilDiv<i64>(std::min<i64>(0, 2 * ex) - w - cx, 2);
    const i64 right = FloorDiv<i64>(std::max<i64>(0, 2 * ex) + w - cx, 2);
    const i64 lastColumn = rows.columns - 1;
    if (top > bottom || right < 0 || left > lastColumn) return;

    const i64 length2 = ex * ex + ey * ey;
    RowConstraint along, across;
    if (length2 > 0) {
        const i64 fy = 2 * top + cy;
        // along = fx ex + fy ey from 0 to 2 length2; across = fx ey - fy ex
        // with across^2 <= w^2 length2.
        const i64 reach = ISqrt(w2 * length2);
        along = RowConstraint(2 * ex, cx * ex + fy * ey, 2 * ey, 0, 2 * length2);
        across = RowConstraint(2 * ey, cx * ey - fy * ex, -2 * ex, -reach, reach);
    }
    for (i64 py = top; py <= bottom; ++py) {
        const i64 fy = 2 * py + cy;
        i64 from = kAll;
        i64 to = -kAll;
        WidenByEnd(w2, fy, cx, from, to);
        WidenByEnd(w2, fy - 2 * ey, cx - 2 * ex, from, to);
        if (length2 > 0) {
            const i64 stripFrom = std::max(along.From(), across.From());
            const i64 stripTo = std::min(along.To(), across.To());
            if (stripFrom <= stripTo) {
                from = std::min(from, stripFrom);
                to = std::max(to, stripTo);
            }
            along.Step();
            across.Step();
        }
        from = std::max<i64>(from, 0);
        to = std::min(to, lastColumn);
        if (from <= to) Fill(rows.pixels + py * rows.stride, from, to, color);
    }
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

// The pixels of every short segment, as one run per row. A segment's pixels
// depend only on its pen's width and on where its end lies from its start, so
// the runs of the many short segments of a frame are worked out once, by the
// row-by-row drawing below, and then only shifted into place.
class Shapes {
public:
    // End within this many pixels of the start on each axis: all but a few
    // segments of a running swarm's frame, whose tails step about 2 to 8
    // pixels a tick.
    static constexpr int kReach = 9;
    static constexpr int kMaxWidth = 11; // widths up to this; 1 stands for every thin width
    static constexpr int kSide = 2 * kReach + 1;

    struct Run {
        std::int8_t from; // columns from the start's
        std::int8_t to;
    };
    struct Shape {
        std::int16_t top = 0;   // first row, from the start's
        std::int16_t rows = -1; // -1: not kept as runs
        std::uint32_t first = 0;
    };

    Shapes() : shapes_(static_cast<std::size_t>((kMaxWidth + 1) * kSide * kSide)) {
        Sketch sketch;
        for (int w = 1; w <= kMaxWidth; ++w)
            for (int ey = -kReach; ey <= kReach; ++ey)
                for (int ex = -kReach; ex <= kReach; ++ex) Make(w, ex, ey, sketch);
    }

    // The shape of a short segment kept as runs, or null.
    const Shape* Find(const Segment& s) const {
        if (s.width > kMaxWidth || Abs(i64{s.x1} - s.x0) > kReach || Abs(i64{s.y1} - s.y0) > kReach) return nullptr;
        const Shape& shape = shapes_[Index(s.width, s.x1 - s.x0, s.y1 - s.y0)];
        return shape.rows < 0 ? nullptr : &shape;
    }
    const Run* Runs(const Shape& shape) const { return runs_.data() + shape.first; }

private:
    // A picture that holds any short segment drawn from its middle, with
    // room to spare on every side: no pixel of it is clipped.
    struct Sketch {
        static constexpr int kMiddle = kReach + kMaxWidth + 1;
        static constexpr int kSize = 2 * kMiddle + 1;
        std::uint32_t pixels[kSize * kSize] = {};
        PixelRows Rows() { return {pixels, kSize, kSize, 0, kSize - 1}; }
    };

    static std::size_t Index(int width, int ex, int ey) {
        return static_cast<std::size_t>((std::max(width, 1) * kSide + ey + kReach) * kSide + ex + kReach);
    }

    // The segment is drawn on the sketch the way any other is, and its rows
    // read back and rubbed out. (The line raster test holds every shape to
    // the rule, pixel for pixel.)
    void Make(int w, int ex, int ey, Sketch& sketch) {
        constexpr int m = Sketch::kMiddle;
        const Segment s{m, m, m + ex, m + ey, w};
        if (w <= 1) FillThin(s, 1, sketch.Rows());
        else FillWide(s, 1, sketch.Rows());
        const int reach = w / 2; // the rule's own: no pixel further than half the width from the ends
        std::vector<Run> rows;
        bool single = true;
        int top = 0;
        for (int py = std::min(0, ey) - reach; py <= std::max(0, ey) + reach; ++py) {
            std::uint32_t* row = sketch.pixels + (m + py) * Sketch::kSize + m;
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

    std::vector<Shape> shapes_;
    std::vector<Run> runs_;
};

const Shapes& TheShapes() {
    static const Shapes shapes;
    return shapes;
}

// A short segment's rows, from its shape in the table.
void FillShape(const Segment& s, const Shapes::Shape& shape, std::uint32_t color, const PixelRows& rows) {
    const Shapes::Run* runs = TheShapes().Runs(shape);
    const i64 first = i64{s.y0} + shape.top;
    const i64 top = std::max<i64>(first, rows.top);
    const i64 bottom = std::min<i64>(first + shape.rows - 1, rows.bottom);
    const i64 lastColumn = rows.columns - 1;
    for (i64 py = top; py <= bottom; ++py) {
        const Shapes::Run run = runs[py - first];
        const i64 from = std::max<i64>(i64{s.x0} + run.from, 0);
        const i64 to = std::min<i64>(i64{s.x0} + run.to, lastColumn);
        if (from <= to) Fill(rows.pixels + py * rows.stride, from, to, color);
    }
}

// The ways to fill a segment, each giving the pixels of the rule: the plain
// rule over the segment's box where the fast ways' products could leave 64
// bits; a short segment's shape from the table; row by row, a thin line's
// one pixel a step or a wide line's run a row.
struct FillWay {
    enum Kind { kPlainBox, kShape, kThin, kWide } kind;
    const Shapes::Shape* shape = nullptr; // kShape's
};

FillWay WayToFill(const Segment& s) {
    if (!Fast(s)) return {FillWay::kPlainBox};
    if (const Shapes::Shape* shape = TheShapes().Find(s)) return {FillWay::kShape, shape};
    return {s.width <= 1 ? FillWay::kThin : FillWay::kWide};
}

} // namespace

void FillSegment(const Segment& segment, std::uint32_t color, const PixelRows& rows) {
    const FillWay way = WayToFill(segment);
    switch (way.kind) {
    case FillWay::kPlainBox: FillBoxPlain(segment, color, rows); break;
    case FillWay::kShape: FillShape(segment, *way.shape, color, rows); break;
    case FillWay::kThin: FillThin(segment, color, rows); break;
    case FillWay::kWide: FillWide(segment, color, rows); break;
    }
}

} // namespace rivuly
