#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "blend_plain.h"
#include "blend_scratch.h"
#include "swimmer.h"

namespace rivuly {

enum class BlendThreads {
    kOne, // on the calling thread only
    kAll, // shared out over the machine's cores when the swarm is large
};

// The same pass as BlendSumsPlain, vectorised with the widest instruction
// set the machine has and, with kAll, spread over worker threads. Returns once
// every swimmer's sums are done.
/* on entry x == ox, y == oy and wsum == 0 for every swimmer */
void BlendSums(std::span<Swimmer> swimmers, BlendScratch& scratch, BlendThreads threads = BlendThreads::kAll);

// The instruction set the fast pass runs on now (a Highway target bit).
std::int64_t BlendTarget();

// The rounding to single that the fast pass uses for tame swarms, on the
// instruction set it runs on now, over `in` into `out`: it must give the
// conversion's bits for +0 and every magnitude in the normal single range.
void BlendRoundTame(std::span<const double> in, std::span<double> out);

// From this many swimmers on, kAll shares the pass out over the cores: row by
// row up to kTiledBlendFrom, tile by tile from there on. On one thread, and
// tile by tile, each pair's weight is computed once for both swimmers; row by
// row it is computed twice but the threads never wait for each other. All
// give the same bits.
inline constexpr std::size_t kThreadedBlendFrom = 256;
inline constexpr std::size_t kTiledBlendFrom = 2048;

// Tile by tile, each task takes a square of tiles `span` blocks on a side:
// as many blocks as keep at least this many spans across the swarm, and at
// least one (see BlendTileSpan).
inline constexpr std::size_t kBlendSpansAtLeast = 160;

// The span of the pass tile by tile over threads for `n` swimmers.
std::size_t BlendTileSpan(std::size_t n);

// The pass tile by tile over threads, as BlendSums runs it from
// kTiledBlendFrom on, with squares of `span` blocks on a side whatever the
// count: the same bits for every span.
/* on entry x == ox, y == oy and wsum == 0 for every swimmer */
void BlendSumsTiled(std::span<Swimmer> swimmers, BlendScratch& scratch, std::size_t span);

} // namespace rivuly
