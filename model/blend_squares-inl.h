// The tiles between two blocks for vectors of two to four swimmers: one row
// vector at a time sweeps the columns of the tile, four columns a step (a
// square of four lanes or two of two), each weight computed once for the row
// and for the column.
//
// A step's weights go through four stages in four steps of the sweep: the
// distances and their square roots; their rounding to single and the cube;
// the division; the terms into the rows' and the columns' sums. A step runs
// the four stages of four steps, column by column, each stage on what an
// earlier step left in its room, so the divider's work comes in between the
// adders' all along the step and nothing waits within a step for a square
// root or a division. The rows' sums stay in registers along the sweep; a
// column vector's sums are loaded and stored once per step.
//
// Every row still takes its columns in ascending order and every column its
// rows: the row vectors of block T go in ascending order, each through the
// columns of the tile in ascending order, tile after tile.
//
// BlendTileRows (blend_tile_rows.cpp) runs it in place of TileRows
// (blend_tiles-inl.h) on those widths.

#if defined(RIVULY_MODEL_BLEND_SQUARES_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef RIVULY_MODEL_BLEND_SQUARES_INL_H_
#undef RIVULY_MODEL_BLEND_SQUARES_INL_H_
#else
#define RIVULY_MODEL_BLEND_SQUARES_INL_H_
#endif

#include <cstddef>
#include <utility>

#include "hwy/highway.h"
#include "model/blend_kernel.h"
#include "model/blend_scratch.h"
#include "model/blend_tiles-inl.h"
#include "model/blend_turn_over-inl.h"
#include "model/blend_weight-inl.h"

HWY_BEFORE_NAMESPACE();
namespace rivuly {
namespace HWY_NAMESPACE {

// The tiles of `run` as TileRows runs them, on vectors of up to four doubles
// only (wider ones keep to TileRows): with hooks, the sweep goes on into the
// next tiles of the row block while they let it, and tells them as each tile
// is done. Returns where the column block of the last tile run starts.
template <int kMode>
HWY_NOINLINE std::size_t SweepSquares(const BlendColumns& c, const TileRun& run);

#if HWY_MAX_BYTES <= 32

// The columns one step of the sweep weighs against its row vector: one
// square of four lanes or two of two, so that every width has four square
// roots and four divisions a step.
constexpr std::size_t kStepColumns = 4;

// A step of the sweep: the row vector from `row` against the columns from
// `column`, in the tile of the column block from `block`.
struct SquareAt {
    std::size_t row, column, block;
};

// The step after `at`: the next columns of the tile, else the next row
// vector (of those from t0 below rowsEnd) from the tile's first column, else
// the first step of the next tile.
HWY_INLINE void NextSquare(SquareAt& at, std::size_t t0, std::size_t rowsEnd) {
    at.column += kStepColumns;
    if (at.column == at.block + kBlock) {
        at.column = at.block;
        at.row += hn::MaxLanes(D());
        if (at.row >= rowsEnd) {
            at.row = t0;
            at.block += kBlock;
            at.column = at.block;
        }
    }
}

// A step's room: one vector per column (lane l: row l), its distances, then
// their cubes, then its weights.
constexpr std::size_t kRoom = kStepColumns * hn::MaxLanes(D());

// Where the sweep of a run of tiles stands: the step it measures next, and
// the step whose terms come next with its row vector's sums. Step m lies in
// room[m % 4] through its four stages.
template <int kMode>
struct Sweep {
    const BlendColumns& c;
    const TileHooks* hooks;
    std::size_t t0, rowsEnd;
    SquareAt ahead, at;
    Sums s;
    double (*room)[kRoom];
    // The weights of the step whose terms are taken, turned over: one vector
    // per row of each square (lane k: column k).
    double* turned;

    // What one step works with: its rooms, the row vector it measures, and
    // the weights of the step whose terms it takes, turned over, with the
    // sums of their column vectors.
    struct Work {
        double* measured;
        double* cubed;
        double* inverted;
        const double* weights;
        Sums cs[kStepColumns / hn::MaxLanes(D())];
        bool full; // every row of the vector whose terms the step takes exists
    };

    // Column k of a step, through the stages given.
    template <bool kMeasure, bool kCube, bool kInvert, bool kTerms, std::size_t k>
    HWY_INLINE void Column(Work& work) {
        const D d;
        constexpr std::size_t kLanes = hn::MaxLanes(D());
        if constexpr (kMeasure) {
            hn::Store(Distance<kMode>(hn::Sub(hn::LoadU(d, c.ox + ahead.row), hn::Set(d, c.ox[ahead.column + k])),
                                      hn::Sub(hn::LoadU(d, c.oy + ahead.row), hn::Set(d, c.oy[ahead.column + k]))),
                      d, work.measured + k * kLanes);
        }
        if constexpr (kCube) {
            hn::Store(ClampedCube(hn::Load(d, work.cubed + k * kLanes)), d, work.cubed + k * kLanes);
        }
        if constexpr (kInvert) {
            hn::Store(hn::Div(hn::Set(d, 1.0), hn::Load(d, work.inverted + k * kLanes)), d,
                      work.inverted + k * kLanes);
        }
        if constexpr (kTerms) {
            Accumulate<kMode>(s, hn::Load(d, work.weights + k * kLanes), hn::Set(d, c.vx[at.column + k]),
                              hn::Set(d, c.vy[at.column + k]));
            constexpr std::size_t l = k % kLanes;
            if (work.full || at.row + l < rowsEnd) {
                Accumulate<kMode>(work.cs[k / kLanes], hn::Load(d, turned + k * kLanes), hn::Set(d, c.vx[at.row + l]),
                                  hn::Set(d, c.vy[at.row + l]));
            }
        }
    }

    // Step m: the distances of step m, the cubes of step m - 1, the weights
    // of step m - 2 and the terms of step m - 3, those of the stages given,
    // column by column, so that the divider's work comes in between the
    // adders' all along the step. The rows take the columns in ascending
    // order; each column vector of the step takes its rows in ascending
    // order, from its square turned over.
    template <bool kMeasure, bool kCube, bool kInvert, bool kTerms, std::size_t... k>
    HWY_INLINE void Step(std::size_t m, std::index_sequence<k...>) {
        const D d;
        constexpr std::size_t kLanes = hn::MaxLanes(D());
        constexpr std::size_t kSquares = kStepColumns / kLanes;
        Work work;
        work.measured = room[m % 4];
        work.cubed = room[(m + 3) % 4];
        work.inverted = room[(m + 2) % 4];
        work.weights = room[(m + 1) % 4];
        if constexpr (kTerms) {
            if (at.column == at.block) s = LoadSums(c, at.row);
            for (std::size_t q = 0; q < kSquares; ++q) {
                V w[kLanes], t[kLanes];
                for (std::size_t l = 0; l < kLanes; ++l) w[l] = hn::Load(d, work.weights + (q * kLanes + l) * kLanes);
                TurnOver(w, t);
                for (std::size_t l = 0; l < kLanes; ++l) hn::Store(t[l], d, turned + (q * kLanes + l) * kLanes);
                work.cs[q] = LoadSums(c, at.column + q * kLanes);
            }
            work.full = at.row + kLanes <= rowsEnd;
        }
        (Column<kMeasure, kCube, kInvert, kTerms, k>(work), ...);
        if constexpr (kMeasure) NextSquare(ahead, t0, rowsEnd);
        if constexpr (kTerms) {
            for (std::size_t q = 0; q < kSquares; ++q) SaveSums(c, work.cs[q], at.column + q * kLanes);
            if (at.column + kStepColumns == at.block + kBlock) {
                SaveSums(c, s, at.row);
                if (hooks && at.row + kLanes >= rowsEnd) hooks->done(hooks->schedule, at.block);
            }
            NextSquare(at, t0, rowsEnd);
        }
    }

    template <bool kMeasure, bool kCube, bool kInvert, bool kTerms>
    HWY_INLINE void Step(std::size_t m) {
        Step<kMeasure, kCube, kInvert, kTerms>(m, std::make_index_sequence<kStepColumns>());
    }
};

template <int kMode>
HWY_NOINLINE std::size_t SweepSquares(const BlendColumns& c, const TileRun& run) {
    const std::size_t t0 = run.t0, jBegin = run.jBegin;
    std::size_t jEnd = run.jEnd;
    const TileHooks* const hooks = run.hooks;
    constexpr std::size_t kLanes = hn::MaxLanes(D());
    static_assert(kLanes <= kStepColumns && kBlock / kStepColumns >= 3,
                  "a step holds whole squares, a tile the steps of the first three");
    const std::size_t rowsEnd = t0 + kBlock < c.count ? t0 + kBlock : c.count;
    const std::size_t perTile = (rowsEnd - t0 + kLanes - 1) / kLanes * (kBlock / kStepColumns);
    std::size_t steps = (jEnd - jBegin) / kBlock * perTile;
    const SquareAt first{t0, jBegin, jBegin};
    HWY_ALIGN double room[4][kRoom];
    HWY_ALIGN double turned[kRoom];
    Sweep<kMode> sweep{c, hooks, t0, rowsEnd, first, first, {}, room, turned};
    sweep.template Step<true, false, false, false>(0);
    sweep.template Step<true, true, false, false>(1);
    sweep.template Step<true, true, true, false>(2);
    std::size_t m = 3;
    for (;;) {
        for (; m < steps; ++m) sweep.template Step<true, true, true, true>(m);
        if (!(hooks && jEnd < t0 && hooks->extend(hooks->schedule, jEnd))) break;
        jEnd += kBlock;
        steps += perTile;
    }
    sweep.template Step<false, true, true, true>(m);
    sweep.template Step<false, false, true, true>(m + 1);
    sweep.template Step<false, false, false, true>(m + 2);
    return jEnd - kBlock;
}

#endif // HWY_MAX_BYTES <= 32

} // namespace HWY_NAMESPACE
} // namespace rivuly
HWY_AFTER_NAMESPACE();

#endif // include guard
