#pragma once

// The kernel of the pairwise pass as plain functions: each dispatches to the
// widest instruction set the machine has, from the source file of its own
// that compiles it once per instruction set (blend_rows.cpp,
// blend_tile_rows.cpp, blend_own_tile*.cpp, blend_round_tame.cpp,
// blend_target.cpp). Each runs on the calling thread; blend_sums.cpp and the
// wavefront share them out.

#include <cstddef>
#include <cstdint>

#include "blend_scratch.h"

namespace rivuly {

// Swimmers begin .. end - 1 against all the others, into their sums, each
// weight computed for one swimmer.
void BlendRows(const BlendColumns& c, std::size_t begin, std::size_t end);

// How the pass over threads runs the tiles of one row block into each other,
// so that the stages of the kernel need not start and stop at every tile.
struct TileHooks {
    // Whether the tile of the row block with the column block from j0, the
    // next one, may follow in the same run; asked once per tile, in order.
    bool (*extend)(void* schedule, std::size_t j0);
    // Every term of the tile with the column block from j0 is in.
    void (*done)(void* schedule, std::size_t j0);
    void* schedule;
};

// A run of tiles between the rows of the block from t0 and the earlier,
// full blocks from jBegin up to jEnd (jBegin < jEnd <= t0), on into later
// ones as far as `hooks` let it.
struct TileRun {
    std::size_t t0;
    std::size_t jBegin;
    std::size_t jEnd;
    double* tile; // room for kBlendTile weights
    const TileHooks* hooks; // none: the run ends at jEnd
};

// The tiles of `run`, each pair's weight computed once for both of its
// swimmers, into their sums. Returns where the column block of the last tile
// run starts.
std::size_t BlendTileRows(const BlendColumns& c, const TileRun& run);

// How the kernel rounds the sums of a swarm of this class (kConvert, kFar
// and kTame in blend_weight-inl.h).
enum class BlendRounding { kConvert, kFar, kTame };

inline BlendRounding RoundingFor(const BlendClass& kind) {
    if (kind.far) return BlendRounding::kFar;
    if (kind.tame) return BlendRounding::kTame;
    return BlendRounding::kConvert;
}

// The rows of the block from t0 against the swimmers of their own block,
// each pair's weight computed once, into their sums, rounded as RoundingFor
// says; and for each way of rounding alone, as the own tile of each is an
// object of its own: the three together would take the compiler longest of
// all the kernel's parts.
void BlendOwnTile(const BlendColumns& c, std::size_t t0);
void BlendOwnTileConvert(const BlendColumns& c, std::size_t t0);
void BlendOwnTileFar(const BlendColumns& c, std::size_t t0);
void BlendOwnTileTame(const BlendColumns& c, std::size_t t0);

// The instruction set the kernel runs on now.
struct KernelTarget {
    std::int64_t target; // a Highway target bit
    // Whether BlendTileRows and BlendOwnTile run on it: its vectors hold at
    // most the eight swimmers that the turn-over is written for.
    bool weighsPairsOnce;
};
KernelTarget BlendKernelTarget();

} // namespace rivuly
