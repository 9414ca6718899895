#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "swimmer.h"

namespace rivuly {

// The fast pass takes the swimmers in blocks of this many.
inline constexpr std::size_t kBlendBlock = 64;

// The weights of one tile between two blocks.
inline constexpr std::size_t kBlendTile = kBlendBlock * kBlendBlock;

// Arrays that the pass stores into at one offset while it loads from another
// at the same offset lie this many doubles off a multiple of 4 KiB from each
// other: at a distance of a multiple of 4 KiB the machine takes such a load
// for a load of what was just stored, and waits.
inline constexpr std::size_t kBlendSkew = 40;

// The pass over threads takes the swimmers in spans of `span` blocks; the
// squares of tiles between two spans, each pair once, serve both.
inline constexpr std::size_t BlendSpanCount(std::size_t n, std::size_t span) {
    return (n + kBlendBlock * span - 1) / (kBlendBlock * span);
}
inline constexpr std::size_t BlendSquareCount(std::size_t n, std::size_t span) {
    return BlendSpanCount(n, span) * (BlendSpanCount(n, span) + 1) / 2;
}

// The room the pass over threads keeps its schedule in, for BlendSpanCount
// spans: a counter for each square, one for each step of squares, each on a
// cache line of its own, and the squares ready to run, at most one for each
// span (blend_wavefront.cpp).
inline constexpr std::size_t kBlendStepStride = 64 / sizeof(std::uint16_t);
struct BlendScheduleRoom {
    std::span<std::uint8_t> waiting;
    std::span<std::uint16_t> steps; // kBlendStepStride apart
    std::span<std::uint32_t> ready;
};

// What the fast pass may assume of a swarm, and so how it rounds.
struct BlendClass {
    bool finite; // every value is finite
    bool far;    // some distance may pass the largest single
    // Every sum the pass forms stays within the normal single range, never
    // -0, never beyond the largest single: the roundings need not handle
    // the ends of the range (see ClassifyForBlend).
    bool tame;
};

BlendClass ClassifyForBlend(std::span<const Swimmer> swimmers);

// The fields the fast pass reads, as doubles, one array per field. Each array
// holds `count` swimmers and some padding after them.
struct BlendColumns {
    const double* ox;
    const double* oy;
    const double* vx;
    const double* vy;
    const double* x;
    const double* y;
    const double* wsum;
    // The pass's own output: the sums as they grow, from copies of x, y and
    // wsum; a finished sum holds a single, or an infinity where it overflowed.
    double* sx;
    double* sy;
    double* swsum;
    // Room for a tile of weights.
    double* tile;
    std::size_t count;
    BlendClass kind;
};

// Working arrays of the fast pass, kept from tick to tick so that a tick
// allocates nothing once they have the swarm's size.
class BlendScratch {
public:
    // Makes room for `count` swimmers; allocates only when it grows.
    void Reserve(std::size_t count);
    // Lays the arrays out, classifies the swarm and copies the fields the
    // pass reads; with `overThreads`, in parts on oneTBB's workers.
    BlendColumns Fill(std::span<const Swimmer> swimmers, bool overThreads = false);
    // Room for the schedule of the pass over threads in `spans` spans.
    BlendScheduleRoom Schedule(std::size_t spans);

private:
    std::vector<double> values_;
    std::vector<std::uint8_t> waiting_;
    std::vector<std::uint16_t> steps_;
    std::vector<std::uint32_t> ready_;
};

} // namespace rivuly
