#pragma once

#include <array>
#include <cstdint>

#include "model/swarm.h"

namespace rivuly {

// One pass's pixels of a block of swimmers' tails, for Draw's fast walk. Each
// array runs coordinate by coordinate, x then y of each point, in the order
// the tails store their points (swimmer by swimmer, each swimmer's ring as
// stored). The padding takes the vectors that run past the block's end.
struct TailBlock {
    static constexpr int kSwimmers = 64;
    static constexpr int kCoordinates = kSwimmers * Tail::kLength * 2;
    static constexpr int kPadding = 64;

    // The tail coordinates, copied in.
    alignas(64) std::array<float, kCoordinates + kPadding> coordinate{};
    // The pixel of each coordinate, 0 where it does not fit.
    alignas(64) std::array<std::int32_t, kCoordinates + kPadding> pixel{};
    // -1 where the pixel fits a signed 32-bit integer, 0 where not.
    alignas(64) std::array<std::int32_t, kCoordinates + kPadding> fits{};
    // -1 where the segment from this point to the next one round its ring
    // may be drawn as far as this axis goes: the axis of both ends fits, and
    // the two differ by less than 10 on it. A segment is drawn where both of
    // its start's axes say so.
    alignas(64) std::array<std::int32_t, kCoordinates + kPadding> drawn{};
};

// Fills `block` for `swimmers` swimmers (at most TailBlock::kSwimmers) whose
// rings start at `points`, with `shift` added before rounding (1 for the
// shadow, 0 otherwise). Every instruction set gives the same bits.
void MapTailBlock(const TailPoint* points, int swimmers, double shift, TailBlock& block);

// The instruction set MapTailBlock runs on (a HWY_TARGET value), for tests.
std::int64_t TailBlockTarget();

} // namespace rivuly
