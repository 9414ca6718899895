// The rule every fill obeys, and the plain fill by it: the reference the
// fast fills (line_raster_fast.cpp) are tested against.
#include "render/line_raster.h"

#include <algorithm>

#include "render/exact_division.h"

namespace rivuly {
namespace {

using i64 = std::int64_t;
using i128 = __int128;
using u128 = unsigned __int128;

bool CoversThin(const Segment& s, i64 px, i64 py) {
    const i128 dx = i128(s.x1) - s.x0;
    const i128 dy = i128(s.y1) - s.y0;
    const bool across = Abs(dx) >= Abs(dy);
    // Walk along the major axis a; b is the minor one.
    const i128 a = across ? px : py;
    const i128 b = across ? py : px;
    const i128 a0 = across ? s.x0 : s.y0;
    const i128 b0 = across ? s.y0 : s.x0;
    i128 da = across ? dx : dy;
    i128 db = across ? dy : dx;
    if (a < std::min(a0, a0 + da) || a > std::max(a0, a0 + da)) return false;
    if (da == 0) return b == b0;
    if (da < 0) da = -da, db = -db;
    // floor(b0 + (a - a0) * db / da + 1/2), in steps of 1 / (2 da).
    return b == FloorDiv<i128>(2 * b0 * da + 2 * (a - a0) * db + da, 2 * da);
}

// Doubled coordinates keep the half-pixel centres of even widths whole: f is
// twice the offset of the pixel's centre from the start's centre.
bool CoversWide(const Segment& s, i64 px, i64 py) {
    const i128 w = s.width;
    const i128 half = s.width % 2 == 0 ? 1 : 0;
    const i128 fx = 2 * (i128(px) - s.x0) + half;
    const i128 fy = 2 * (i128(py) - s.y0) + half;
    const i128 ex = i128(s.x1) - s.x0;
    const i128 ey = i128(s.y1) - s.y0;
    // Within w/2 of the start or of the end: the round ends.
    if (fx * fx + fy * fy <= w * w) return true;
    const i128 gx = fx - 2 * ex;
    const i128 gy = fy - 2 * ey;
    if (gx * gx + gy * gy <= w * w) return true;
    // Within w/2 of the line and between the ends: the strip between them.
    const i128 length2 = ex * ex + ey * ey;
    const i128 along = fx * ex + fy * ey; // 0 at the start, 2 * length2 at the end
    if (length2 == 0 || along < 0 || along > 2 * length2) return false;
    const u128 across = static_cast<u128>(Abs(fx * ey - fy * ex)); // 2 * length * distance
    if (across >> 64 != 0) return false; // its square is beyond any w * w * length2
    return across * across <= static_cast<u128>(w * w) * static_cast<u128>(length2);
}

} // namespace

bool Covers(const Segment& segment, std::int64_t px, std::int64_t py) {
    return segment.width <= 1 ? CoversThin(segment, px, py) : CoversWide(segment, px, py);
}

void FillSegmentPlain(const Segment& segment, std::uint32_t color, const PixelRows& rows) {
    for (int py = rows.top; py <= rows.bottom; ++py)
        for (int px = 0; px < rows.columns; ++px)
            if (Covers(segment, px, py)) rows.pixels[py * rows.stride + px] = color;
}

} // namespace rivuly
