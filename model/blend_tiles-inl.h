// The pairwise pass tile by tile, each pair's weight computed once for both
// swimmers: between two blocks, rows staged through a pipeline (TileRows,
// compiled by blend_tile_rows.cpp); within a block, square by square
// (TileOwn, compiled by the blend_own_tile*.cpp).

#if defined(RIVULY_MODEL_BLEND_TILES_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef RIVULY_MODEL_BLEND_TILES_INL_H_
#undef RIVULY_MODEL_BLEND_TILES_INL_H_
#else
#define RIVULY_MODEL_BLEND_TILES_INL_H_
#endif

#include <cstddef>
#include <utility>

#include "hwy/highway.h"
#include "model/blend_kernel.h"
#include "model/blend_rows-inl.h"
#include "model/blend_scratch.h"
#include "model/blend_turn_over-inl.h"
#include "model/blend_weight-inl.h"

HWY_BEFORE_NAMESPACE();
namespace rivuly {
namespace HWY_NAMESPACE {

// The weight of i for j is the weight of j for i, bit for bit (the two
// differences only change sign), so one computation can serve both sums, as
// long as every swimmer still gathers its terms in ascending order of the
// other. The swimmers go in blocks of kBlock; for each block T in turn, and
// within it for each earlier block J in turn, the tile of weights between T
// and J is computed once: the rows of T take it in at once (columns of J,
// ascending), the rows of J take it in transposed (columns of T, ascending).
// Then the rows of T take in their own block. Row block J thus sees its column
// blocks in ascending order: 0 .. J at step J, then K at step K.
//
// The weights are turned over a square of one vector by one vector at a
// time (TurnOver), for every vector width up to eight lanes; wider vectors
// keep to the row-by-row pass.

constexpr std::size_t kBlock = kBlendBlock;

HWY_INLINE Sums LoadSums(const BlendColumns& c, std::size_t at) {
    const D d;
    return {hn::LoadU(d, c.sx + at), hn::LoadU(d, c.sy + at), hn::LoadU(d, c.swsum + at)};
}

HWY_INLINE void SaveSums(const BlendColumns& c, const Sums& s, std::size_t at) {
    const D d;
    hn::StoreU(s.x, d, c.sx + at);
    hn::StoreU(s.y, d, c.sy + at);
    hn::StoreU(s.wsum, d, c.swsum + at);
}

// Where the transposed tile keeps the weight of row `i` (of block T) for
// column `j` (of block J), both counted within their blocks: one vector's
// worth of columns of one row side by side.
HWY_INLINE std::size_t Transposed(std::size_t i, std::size_t j) {
    constexpr std::size_t kLanes = hn::MaxLanes(D());
    return ((j / kLanes) * kBlock + i) * kLanes + j % kLanes;
}

// Vectors of rows that TileRows takes through the columns together.
// Eight-lane batches of four would no longer leave the tile room in the
// first-level cache beside them.
constexpr std::size_t kTileRowVectors = hn::MaxLanes(D()) >= 8 ? 2 : 4;

// Where one pass of TileRowsPass works, within the rows of block T from t0.
struct TileStep {
    std::size_t t0;
    std::size_t measureJ; // the block J whose distances are measured
    std::size_t next;     // the batch of rows measured
    std::size_t gatherJ;  // the block J whose terms are gathered
    std::size_t first;    // the batch of rows gathered
    std::size_t columns;  // how many swimmers of block T exist
    double* distances;    // the room the measured batch stores into
    double* weights;      // the room the inverted batch turns into weights
    Sums* s;              // the sums of the gathered batch
    const double* gathered; // the room of the gathered batch's weights
    const double* tile;   // the transposed tile
};

// One pass of TileRows over the columns of a block, in up to three stages on
// three batches of rows: with kMeasure, the distances of the batch from
// `next` against block J from measureJ into `distances`; with kInvert, the
// batch before turns its distances in `weights` into weights; with kGather,
// the sums `s` of the batch before that take in the weights in `gathered` of
// block J from gatherJ, and the rows of that block take in that batch as
// columns, from the transposed tile. The stages work on different rows, so
// the divider and the adders work side by side, and the divider never waits
// long for its operands. Nothing in a step waits for a square root or a
// division of the same step: their results go to a room, and the roundings
// and the cube that follow a square root are the next stage's.
//
// The rows of J take the batch's `columns` existing swimmers (counted from
// `first`, within block T from t0) spread over the pass: step g gives vector
// g % (kBlock / lanes) of J the batch's columns g / (kBlock / lanes) *
// kVectors onwards, so every vector of J still takes them in ascending order.
template <int kMode, bool kMeasure, bool kInvert, bool kGather, std::size_t... k>
HWY_INLINE void TileRowsPass(const BlendColumns& c, const TileStep& step, std::index_sequence<k...>) {
    const D d;
    constexpr std::size_t kLanes = hn::MaxLanes(D());
    constexpr std::size_t kVectors = sizeof...(k);
    constexpr std::size_t kColumnVectors = kBlock / kLanes;
    const V one = hn::Set(d, 1.0);
    for (std::size_t g = 0; g < kBlock; ++g) {
        const std::size_t at = g * kVectors * kLanes;
        if constexpr (kMeasure) {
            const V oxj = hn::Set(d, c.ox[step.measureJ + g]), oyj = hn::Set(d, c.oy[step.measureJ + g]);
            (hn::Store(Distance<kMode>(hn::Sub(hn::LoadU(d, c.ox + step.next + k * kLanes), oxj),
                                       hn::Sub(hn::LoadU(d, c.oy + step.next + k * kLanes), oyj)),
                       d, step.distances + at + k * kLanes),
             ...);
        }
        if constexpr (kInvert) {
            (hn::Store(hn::Div(one, ClampedCube(hn::Load(d, step.weights + at + k * kLanes))), d,
                       step.weights + at + k * kLanes),
             ...);
        }
        if constexpr (kGather) {
            const V vxj = hn::Set(d, c.vx[step.gatherJ + g]), vyj = hn::Set(d, c.vy[step.gatherJ + g]);
            (Accumulate<kMode>(step.s[k], hn::Load(d, step.gathered + at + k * kLanes), vxj, vyj), ...);
            const std::size_t q = g % kColumnVectors;
            const std::size_t i = step.first - step.t0 + g / kColumnVectors * kVectors;
            const std::size_t row = step.gatherJ + q * kLanes;
            Sums cs = LoadSums(c, row);
            const auto take = [&](std::size_t ik) {
                if (ik < step.columns) {
                    Accumulate<kMode>(cs, hn::Load(d, step.tile + Transposed(ik, q * kLanes)),
                                      hn::Set(d, c.vx[step.t0 + ik]), hn::Set(d, c.vy[step.t0 + ik]));
                }
            };
            (take(i + k), ...);
            SaveSums(c, cs, row);
        }
    }
    (void)one;
}

// The weights of a batch of rows, from `weights` (as TileRowsPass leaves
// them) into the transposed tile, one square at a time.
template <std::size_t kVectors>
HWY_INLINE void Transpose(const double* weights, std::size_t v, double* tile) {
    const D d;
    constexpr std::size_t kLanes = hn::MaxLanes(D());
    for (std::size_t g = 0; g < kBlock; g += kLanes) {
        for (std::size_t q = 0; q < kVectors; ++q) {
            V w[kLanes], t[kLanes];
            for (std::size_t k = 0; k < kLanes; ++k) w[k] = hn::Load(d, weights + ((g + k) * kVectors + q) * kLanes);
            TurnOver(w, t);
            for (std::size_t l = 0; l < kLanes; ++l) hn::StoreU(t[l], d, tile + Transposed(v + q * kLanes + l, g));
        }
    }
}

// The tiles between the rows of block T (from t0) and the earlier, full
// blocks J from jBegin up to jEnd, in ascending order, each weight computed
// once: the rows of T take in the columns of J, and the rows of J the
// existing rows of T as columns, turned over in the transposed tile. The
// rows of T go in batches of kVectors vectors, tile after tile, through the
// three stages of TileRowsPass, one batch a stage behind the other: item m
// (batch m % batches of tile m / batches) is measured at step m, inverted at
// step m + 1 and gathered at step m + 2, so the stages run side by side
// from one tile into the next.
//
// With hooks, the run goes on into the next tiles of the row block while
// they let it, and tells them as each tile is done. Returns where the
// column block of the last tile run starts.
template <int kMode, std::size_t... k>
HWY_INLINE std::size_t TileRowsIn(const BlendColumns& c, const TileRun& run, std::index_sequence<k...> batch) {
    const std::size_t t0 = run.t0, jBegin = run.jBegin;
    std::size_t jEnd = run.jEnd;
    double* const tile = run.tile;
    const TileHooks* const hooks = run.hooks;
    const std::size_t columns = t0 + kBlock < c.count ? kBlock : c.count - t0;
    const D d;
    const std::size_t lanes = hn::Lanes(d);
    constexpr std::size_t kVectors = sizeof...(k);
    const std::size_t rows = kVectors * lanes;
    const std::size_t batches = kBlock / rows;
    std::size_t items = (jEnd - jBegin) / kBlock * batches;
    // Item m lies in room[m % 3] throughout. Each step stores into one room
    // and loads from the other two at the same offsets, so the rooms lie
    // kBlendSkew doubles off a multiple of 4 KiB from each other.
    HWY_ALIGN double room[3][kBlock * kVectors * hn::MaxLanes(D()) + kBlendSkew];
    for (std::size_t step = 0; step < items + 2; ++step) {
        if (hooks && step == items && jEnd < t0 && hooks->extend(hooks->schedule, jEnd)) {
            jEnd += kBlock;
            items += batches;
        }
        const bool measure = step < items, invert = step >= 1 && step <= items, gather = step >= 2;
        const std::size_t gathering = gather ? step - 2 : 0;
        const std::size_t gatherJ = jBegin + gathering / batches * kBlock;
        const std::size_t first = t0 + gathering % batches * rows;
        Sums s[kVectors];
        ((s[k] = Sums{hn::Zero(d), hn::Zero(d), hn::Zero(d)}), ...);
        if (gather) ((s[k] = LoadSums(c, first + k * lanes)), ...);
        const TileStep pass{.t0 = t0,
                            .measureJ = jBegin + step / batches * kBlock,
                            .next = t0 + step % batches * rows,
                            .gatherJ = gatherJ,
                            .first = first,
                            .columns = columns,
                            .distances = room[step % 3],
                            .weights = room[(step + 2) % 3],
                            .s = s,
                            .gathered = room[(step + 1) % 3],
                            .tile = tile};
        if (measure && invert && gather) {
            TileRowsPass<kMode, true, true, true>(c, pass, batch);
        } else if (measure && invert) {
            TileRowsPass<kMode, true, true, false>(c, pass, batch);
        } else if (measure) {
            TileRowsPass<kMode, true, false, false>(c, pass, batch);
        } else if (invert) {
            TileRowsPass<kMode, false, true, true>(c, pass, batch);
        } else {
            TileRowsPass<kMode, false, false, true>(c, pass, batch);
        }
        if (gather) ((SaveSums(c, s[k], first + k * lanes)), ...);
        if (invert) Transpose<kVectors>(pass.weights, (step - 1) % batches * rows, tile);
        if (hooks && gather && gathering % batches == batches - 1) hooks->done(hooks->schedule, gatherJ);
    }
    return jEnd - kBlock;
}

template <int kMode>
HWY_NOINLINE std::size_t TileRows(const BlendColumns& c, const TileRun& run) {
    return TileRowsIn<kMode>(c, run, std::make_index_sequence<kTileRowVectors>());
}

// The square between the vector of rows from i0 (at rox, roy, their sums in
// `s`) and the vector of columns from j0 (j0 < i0), its weights computed
// once: the rows take the columns in, ascending, and the columns (their sums
// in memory) take in the first `valid` rows, ascending. With kAllValid every
// row of the vector exists.
template <int kMode, bool kAllValid, std::size_t... k>
HWY_INLINE void Square(const BlendColumns& c, V rox, V roy, Sums& s, std::size_t i0, std::size_t j0,
                       std::size_t valid, std::index_sequence<k...>) {
    const D d;
    constexpr std::size_t kLanes = sizeof...(k);
    V w[kLanes], t[kLanes];
    ((w[k] = Weight<kMode>(hn::Sub(rox, hn::Set(d, c.ox[j0 + k])), hn::Sub(roy, hn::Set(d, c.oy[j0 + k])))), ...);
    (Accumulate<kMode>(s, w[k], hn::Set(d, c.vx[j0 + k]), hn::Set(d, c.vy[j0 + k])), ...);
    TurnOver(w, t);
    Sums cs = LoadSums(c, j0);
    if constexpr (kAllValid) {
        (void)valid;
        (Accumulate<kMode>(cs, t[k], hn::Set(d, c.vx[i0 + k]), hn::Set(d, c.vy[i0 + k])), ...);
    } else {
        ((k < valid ? Accumulate<kMode>(cs, t[k], hn::Set(d, c.vx[i0 + k]), hn::Set(d, c.vy[i0 + k])) : void()), ...);
    }
    SaveSums(c, cs, j0);
}

// The vector of rows from i0 (the first `valid` of them exist) against the
// column vectors from j0 up to i0, each square once for both sides.
template <int kMode, bool kAllValid>
HWY_INLINE void RowBelowDiagonal(const BlendColumns& c, Rows& a, std::size_t i0, std::size_t j0,
                                 std::size_t valid) {
    constexpr std::size_t kLanes = hn::MaxLanes(D());
    for (std::size_t j = j0; j < i0; j += kLanes) {
        Square<kMode, kAllValid>(c, a.ox, a.oy, a.s, i0, j, valid, std::make_index_sequence<kLanes>());
    }
}

// Two squares at once, of different rows and different columns, so that
// their chains of roundings run side by side: vector a of full rows from ia
// against the columns from ja, and vector b from ib (its first `validB` rows
// exist) against the columns from jb, each as in Square.
template <int kMode, bool kAllValidB, std::size_t... k>
HWY_INLINE void SquarePair(const BlendColumns& c, Rows& a, std::size_t ia, std::size_t ja, Rows& b, std::size_t ib,
                           std::size_t jb, std::size_t validB, std::index_sequence<k...>) {
    const D d;
    constexpr std::size_t kLanes = sizeof...(k);
    V wa[kLanes], wb[kLanes];
    ((wa[k] = Weight<kMode>(hn::Sub(a.ox, hn::Set(d, c.ox[ja + k])), hn::Sub(a.oy, hn::Set(d, c.oy[ja + k]))),
      wb[k] = Weight<kMode>(hn::Sub(b.ox, hn::Set(d, c.ox[jb + k])), hn::Sub(b.oy, hn::Set(d, c.oy[jb + k])))),
     ...);
    ((Accumulate<kMode>(a.s, wa[k], hn::Set(d, c.vx[ja + k]), hn::Set(d, c.vy[ja + k])),
      Accumulate<kMode>(b.s, wb[k], hn::Set(d, c.vx[jb + k]), hn::Set(d, c.vy[jb + k]))),
     ...);
    V ta[kLanes], tb[kLanes];
    TurnOver(wa, ta);
    TurnOver(wb, tb);
    Sums ca = LoadSums(c, ja), cb = LoadSums(c, jb);
    const auto takeB = [&](std::size_t row) {
        if (kAllValidB || row < validB) {
            Accumulate<kMode>(cb, tb[row], hn::Set(d, c.vx[ib + row]), hn::Set(d, c.vy[ib + row]));
        }
    };
    ((Accumulate<kMode>(ca, ta[k], hn::Set(d, c.vx[ia + k]), hn::Set(d, c.vy[ia + k])), takeB(k)), ...);
    SaveSums(c, ca, ja);
    SaveSums(c, cb, jb);
    (void)validB;
}

// The row vector a (from i0, its first `valid` rows existing) against
// itself, each swimmer leaving itself out, and its sums saved.
template <int kMode>
HWY_INLINE void OwnSquare(const BlendColumns& c, Rows& a, std::size_t i0, std::size_t valid) {
    for (std::size_t j = i0; j < i0 + valid; ++j) {
        AddTerm<kMode, true>(a, ColumnAt(c, j), static_cast<double>(j - i0));
    }
    SaveSums(c, a.s, i0);
}

// Two row vectors of block T, a from ia (full) and b from ia + lanes (its
// first `validB` rows existing), against the column vectors of the block
// from t0 up to themselves: b trails a by one column vector, so that every
// step works on two squares of different rows and columns. Every row vector
// still takes the columns in ascending order, and every column vector the
// rows: a's own square and its saved sums come before b meets a.
template <int kMode, bool kAllValidB>
HWY_INLINE void RowPairBelowDiagonal(const BlendColumns& c, std::size_t t0, std::size_t ia, std::size_t validB) {
    const D d;
    constexpr std::size_t kLanes = hn::MaxLanes(D());
    const std::size_t ib = ia + kLanes;
    Rows a{hn::LoadU(d, c.ox + ia), hn::LoadU(d, c.oy + ia), LoadSums(c, ia)};
    Rows b{hn::LoadU(d, c.ox + ib), hn::LoadU(d, c.oy + ib), LoadSums(c, ib)};
    const auto lanes = std::make_index_sequence<kLanes>();
    if (ia > t0) {
        Square<kMode, true>(c, a.ox, a.oy, a.s, ia, t0, kLanes, lanes);
        for (std::size_t j = t0 + kLanes; j < ia; j += kLanes) {
            SquarePair<kMode, kAllValidB>(c, a, ia, j, b, ib, j - kLanes, validB, lanes);
        }
    }
    OwnSquare<kMode>(c, a, ia, kLanes);
    if (ia > t0) Square<kMode, kAllValidB>(c, b.ox, b.oy, b.s, ib, ia - kLanes, validB, lanes);
    Square<kMode, kAllValidB>(c, b.ox, b.oy, b.s, ib, ia, validB, lanes);
    OwnSquare<kMode>(c, b, ib, validB);
}

// Rows of block T (from t0) against the swimmers of their own block that
// exist (t0 .. n - 1 at most), each leaving itself out: the same scheme as
// between two blocks, vector by vector. Vector I takes in the vectors below
// it (square by square, each square once for both sides), then its own
// square with each swimmer leaving itself out; the vectors above it give it
// their columns later, in ascending order. The vectors go two at a time
// (RowPairBelowDiagonal).
template <int kMode>
HWY_NOINLINE void TileOwn(const BlendColumns& c, std::size_t t0) {
    const D d;
    constexpr std::size_t kLanes = hn::MaxLanes(D());
    const std::size_t rows = t0 + kBlock < c.count ? kBlock : c.count - t0;
    for (std::size_t u = 0; u < rows; u += 2 * kLanes) {
        const std::size_t i0 = t0 + u;
        if (rows - u > kLanes) {
            const std::size_t validB = rows - u - kLanes < kLanes ? rows - u - kLanes : kLanes;
            if (validB == kLanes) {
                RowPairBelowDiagonal<kMode, true>(c, t0, i0, validB);
            } else {
                RowPairBelowDiagonal<kMode, false>(c, t0, i0, validB);
            }
            continue;
        }
        const std::size_t valid = rows - u;
        Rows a{hn::LoadU(d, c.ox + i0), hn::LoadU(d, c.oy + i0), LoadSums(c, i0)};
        if (valid == kLanes) {
            RowBelowDiagonal<kMode, true>(c, a, i0, t0, valid);
        } else {
            RowBelowDiagonal<kMode, false>(c, a, i0, t0, valid);
        }
        OwnSquare<kMode>(c, a, i0, valid);
    }
}

} // namespace HWY_NAMESPACE
} // namespace rivuly
HWY_AFTER_NAMESPACE();

#endif // include guard
