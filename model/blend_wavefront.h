#pragma once

#include <cstddef>

#include "blend_scratch.h"

namespace rivuly {

// The pass over threads tile by tile, each pair's weight computed once, in
// squares of `span` blocks on a side, into the pass's own sums; returns when
// every square is done. `room` is BlendScratch::Schedule's for
// BlendSpanCount(columns.count, span) spans.
void RunTileWavefront(const BlendColumns& columns, const BlendScheduleRoom& room, std::size_t span);

} // namespace rivuly
