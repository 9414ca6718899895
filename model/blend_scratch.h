#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace rivuly {

struct Swimmer;

// The fast pass takes the swimmers in blocks of this many.
inline constexpr std::size_t kBlendBlock = 64;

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
    bool finite;
    bool far;
    bool tame;
};

// How the pass over threads runs the tiles of one row block into each other
// (see BlendTile), so that the stages of the kernel need not start and stop
// at every tile.
struct BlendTileChain {
    // Whether the tile of the row block with the column block from j0, the
    // next one, may follow in the same run; asked once per tile, in order.
    bool (*extend)(void* schedule, std::size_t j0);
    // Every term of the tile with the column block from j0 is in.
    void (*done)(void* schedule, std::size_t j0);
    void* schedule;
};

// Working arrays of the fast pass, kept from tick to tick so that a tick
// allocates nothing once they have the swarm's size.
class BlendScratch {
public:
    // Makes room for `count` swimmers; allocates only when it grows.
    void Reserve(std::size_t count);
    // Lays the arrays out, classifies the swarm and copies the fields the
    // pass reads.
    BlendColumns Fill(std::span<const Swimmer> swimmers);
    // Room for one counter per tile of the pass over threads.
    std::span<std::uint8_t> Waiting(std::size_t tiles);

private:
    std::vector<double> values_;
    std::vector<std::uint8_t> waiting_;
};

} // namespace rivuly
