#pragma once

#include <array>
#include <cstdint>

#include "model/swarm.h"
#include "render/pixel_map.h"

namespace rivuly {

// One pass's pixels of a block of swimmers' tails, for Draw's fast walk. Each
// array runs coordinate by coordinate, x then y of each point, swimmer by
// swimmer and each swimmer's points by age, the newest first. The padding
// takes the vectors that run past the block's end.
struct TailBlock {
    static constexpr int kSwimmers = 64;
    static constexpr int kCoordinates = kSwimmers * Tail::kLength * 2;
    static constexpr int kPadding = 64;

    // The tail coordinates, copied in.
    alignas(64) std::array<float, kCoordinates + kPadding> coordinate{};
    // The pixel of each coordinate; where it does not fit a signed 32-bit
    // integer, a value that is never used.
    alignas(64) std::array<std::int32_t, kCoordinates + kPadding> pixel{};
    // -1 where the segment from this point to the next older one may be
    // drawn as far as this axis goes: the axis of both ends fits, and the two
    // differ by less than 10 on it. A segment is drawn where both of its
    // start's axes say so. (What the oldest point says is never used.)
    alignas(64) std::array<std::int32_t, kCoordinates + kPadding> drawn{};
};

// The singles whose pixel fits a signed 32-bit integer, on each axis, by a
// map with a shift: from `lowest` to `highest`, which no infinity and no NaN
// lies within (the pixel grows with the coordinate, so they form one
// stretch).
struct FittingRange {
    float lowestX, highestX, lowestY, highestY;
};
FittingRange FittingRangeOf(const PixelMap& map, int shift);

// One pass's mapping of a block, as ToPixel makes it by `map` with `shift`
// (1 for the shadow, 0 otherwise): each axis's factor and offset, and the
// singles that fit.
struct BlockMap {
    double across, down, offsetX, offsetY;
    FittingRange range;
};
BlockMap BlockMapOf(const PixelMap& map, int shift);

// Fills `block` for swimmers first .. first + swimmers - 1 of `tail`
// (swimmers at most TailBlock::kSwimmers) by `map`. Every instruction set
// gives the same bits.
void MapTailBlock(const Tail& tail, int first, int swimmers, const BlockMap& map, TailBlock& block);

// The instruction set MapTailBlock runs on (a HWY_TARGET value), for tests.
std::int64_t TailBlockTarget();

} // namespace rivuly
