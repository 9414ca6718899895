#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "blend_scratch.h"

namespace rivuly {

// The pass over threads tile by tile, each pair's weight computed once, in
// squares of `span` blocks on a side, into the pass's own sums; returns when
// every square is done. `waiting` holds a counter for each of the
// BlendSquareCount(columns.count, span) squares.
void RunTileWavefront(const BlendColumns& columns, std::span<std::uint8_t> waiting, std::size_t span);

} // namespace rivuly
