#pragma once

// The row-by-row ways of the fast fills (line_raster_fast.cpp), in exact
// integer steps: a thin line's one pixel a step, a wide one's run a row.

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "render/line_raster.h"

namespace rivuly {

// Sets pixels `from` to `to` of a row. The short runs of a frame are written in
// a fixed few stores that may overlap, rather than pixel by pixel: a loop
// whose length changes from run to run costs more than the stores. Inlined
// into the row loops: a call per row is a good part of a short run's cost.
[[gnu::always_inline]] inline void FillRun(std::uint32_t* row, std::int64_t from, std::int64_t to,
                                           std::uint32_t color) {
    const std::int64_t length = to - from + 1;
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
        // Four pixels a store, the last store ending on the run's last pixel.
        const std::uint32_t quad[4] = {color, color, color, color};
        for (std::int64_t at = from; at < to - 3; at += 4) std::memcpy(row + at, quad, sizeof quad);
        std::memcpy(row + to - 3, quad, sizeof quad);
    }
}

// The pixels of the rule for a segment of width 1 or less, a step at a time
// along its major axis (FillThin); for a wider one, the run of each row
// (FillWide). Within these bounds every product stays inside 64 bits.
/* |coordinates| <= 2^20, width <= 255 */
void FillThin(const Segment& s, std::uint32_t color, const PixelRows& rows);
void FillWide(const Segment& s, std::uint32_t color, const PixelRows& rows);

} // namespace rivuly
