#include "render/line_rows.h"

#include <cmath>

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

} // namespace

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
        if (from <= to) FillRun(rows.pixels + py * rows.stride, from, to, color);
    }
}

} // namespace rivuly
