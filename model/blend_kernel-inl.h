// The pairwise pass of a tick, vectorised across swimmers: every lane holds one
// swimmer i, and the other swimmers j come in ascending order with j's values
// broadcast to every lane. Each lane thus gathers exactly the terms of the
// plain loop in BlendSumsPlain, in the same order, with the same operations
// and one rounding per term, and ends with the same bits. Two ways through
// the pairs: row by row (BlendRows), each weight computed for one swimmer;
// and tile by tile (BlendAll, BlendTile), each weight computed once for both.
//
// Compiled once for every instruction set the program dispatches to; see
// blend_sums.cpp.

#if defined(RIVULY_MODEL_BLEND_KERNEL_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef RIVULY_MODEL_BLEND_KERNEL_INL_H_
#undef RIVULY_MODEL_BLEND_KERNEL_INL_H_
#else
#define RIVULY_MODEL_BLEND_KERNEL_INL_H_
#endif

#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "hwy/highway.h"
#include "model/blend_scratch.h"

HWY_BEFORE_NAMESPACE();
namespace rivuly {
namespace HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

using D = hn::ScalableTag<double>;
using DF = hn::Rebind<float, D>;
using V = hn::Vec<D>;

// The single that a double rounds to, as a double. Beyond the single range the
// x86 vector conversions give an infinity where Store saturates (the scalar
// one saturates too); the caller deals with it.
HWY_INLINE V RoundToSingle(V v) { return hn::PromoteTo(D(), hn::DemoteTo(DF(), v)); }

// How a pass rounds: kConvert by conversion to single and back; kFar as
// kConvert, for swarms where a distance may pass the largest single; kTame,
// for swarms whose sums provably stay within the normal single range (see
// ClassifyForBlend), by three arithmetic operations in place of the two
// conversions, which take more of the adders' time.
enum Mode : int { kConvert, kFar, kTame };

template <int kMode>
using ModeTag = std::integral_constant<int, kMode>;

// Calls `pass` with the tag of the mode the swarm allows.
template <class Pass>
HWY_INLINE void InMode(const BlendColumns& c, Pass&& pass) {
    if (c.far) {
        pass(ModeTag<kFar>());
    } else if (c.tame) {
        pass(ModeTag<kTame>());
    } else {
        pass(ModeTag<kConvert>());
    }
}

// The single that a double rounds to, as a double, for +0 and for magnitudes
// from the smallest normal single up to the largest single, in three
// operations (Veltkamp's split): with c = (2^29 + 1) v, the difference
// c - (c - v) keeps exactly the 24 leading significant bits of v, rounded to
// nearest with ties to even as the conversion rounds; the test of the pass
// holds it to the conversion at every exponent of that range.
HWY_INLINE V RoundNormalToSingle(V v) {
    const V c = hn::Mul(v, hn::Set(D(), 0x1p29 + 1));
    return hn::Sub(c, hn::Sub(c, v));
}

template <int kMode>
HWY_INLINE V RoundSum(V v) {
    if constexpr (kMode == kTame) {
        return RoundNormalToSingle(v);
    } else {
        return RoundToSingle(v);
    }
}

// The distance r between the own-move positions, as the plain loop computes
// it: the double square root, saturated at the largest single (as Store
// does). Without kFar no distance can pass the largest single, so the
// saturation can go. The multiplies and the add stay separate operations.
template <int kMode>
HWY_INLINE V Distance(V dx, V dy) {
    const D d;
    V r = hn::Sqrt(hn::Add(hn::Mul(dx, dx), hn::Mul(dy, dy)));
    if constexpr (kMode == kFar) {
        const V top = hn::Set(d, static_cast<double>(FLT_MAX));
        r = hn::IfThenElse(hn::Lt(top, r), top, r);
    }
    return r;
}

// The cube max(r, 1)^3 of a distance r, rounded to single before it is
// clamped and cubed, as in the plain loop. The inputs are finite, so r is
// never NaN and Max clamps as the comparison does. r is never negative, and
// every r below the smallest normal single ends below 1 however it is
// rounded, so the clamp makes RoundNormalToSingle exact here in every mode.
HWY_INLINE V ClampedCube(V r) {
    r = hn::Max(RoundNormalToSingle(r), hn::Set(D(), 1.0));
    return hn::Mul(hn::Mul(r, r), r);
}

// The weight 1 / max(r, 1)^3 of the pair.
template <int kMode>
HWY_INLINE V Weight(V dx, V dy) {
    const D d;
    return hn::Div(hn::Set(d, 1.0), ClampedCube(Distance<kMode>(dx, dy)));
}

// The three sums of one vector of swimmers.
struct Sums {
    V x, y, wsum;
};

// One vector of swimmers: their own-move positions and their three sums.
struct Rows {
    V ox, oy;
    Sums s;
};

HWY_INLINE Rows LoadRows(const BlendColumns& c, std::size_t at) {
    const D d;
    return {hn::LoadU(d, c.ox + at), hn::LoadU(d, c.oy + at),
            {hn::LoadU(d, c.x + at), hn::LoadU(d, c.y + at), hn::LoadU(d, c.wsum + at)}};
}

// Swimmer j's values, broadcast to every lane.
struct Column {
    V ox, oy, vx, vy;
};

// Adds the term of weight w and velocity (vx, vy) to the sums, one rounding
// each.
template <int kMode>
HWY_INLINE void Accumulate(Sums& s, V w, V vx, V vy) {
    s.x = RoundSum<kMode>(hn::Add(s.x, hn::Mul(w, vx)));
    s.y = RoundSum<kMode>(hn::Add(s.y, hn::Mul(w, vy)));
    s.wsum = RoundSum<kMode>(hn::Add(s.wsum, w));
}

// Adds swimmer j's term to every lane. With kSkipSelf, the lane that is
// swimmer j itself (`self` counts lanes from the vector's first swimmer, and
// may be out of the vector) keeps its sums: the term is left out, not added
// as zero, because adding zero would turn a sum of -0 into +0.
template <int kMode, bool kSkipSelf>
HWY_INLINE void AddTerm(Rows& rows, const Column& j, double self) {
    const D d;
    const V w = Weight<kMode>(hn::Sub(rows.ox, j.ox), hn::Sub(rows.oy, j.oy));
    Sums s = rows.s;
    Accumulate<kMode>(s, w, j.vx, j.vy);
    if constexpr (kSkipSelf) {
        const auto other = hn::Ne(hn::Iota(d, 0.0), hn::Set(d, self));
        rows.s.x = hn::IfThenElse(other, s.x, rows.s.x);
        rows.s.y = hn::IfThenElse(other, s.y, rows.s.y);
        rows.s.wsum = hn::IfThenElse(other, s.wsum, rows.s.wsum);
    } else {
        (void)self;
        rows.s = s;
    }
}

// The sums of the vector of rows from `first` into the pass's own arrays,
// those of rows below `end` only: the rows beyond are another worker's.
HWY_INLINE void StoreRows(const BlendColumns& c, const Rows& rows, std::size_t first, std::size_t end) {
    const D d;
    const auto mine = hn::FirstN(d, end - first);
    hn::BlendedStore(rows.s.x, mine, d, c.sx + first);
    hn::BlendedStore(rows.s.y, mine, d, c.sy + first);
    hn::BlendedStore(rows.s.wsum, mine, d, c.swsum + first);
}

HWY_INLINE Column ColumnAt(const BlendColumns& c, std::size_t j) {
    const D d;
    return Column{hn::Set(d, c.ox[j]), hn::Set(d, c.oy[j]), hn::Set(d, c.vx[j]), hn::Set(d, c.vy[j])};
}

// kVectors vectors of swimmers, from `first` on (those below `end`), against
// all the others. The vectors share each broadcast of j and keep the adders
// busy while one vector's sums wait for their roundings.
template <int kMode, std::size_t... k>
HWY_INLINE void RowGroup(const BlendColumns& c, std::size_t first, std::size_t end, std::index_sequence<k...>) {
    const D d;
    const std::size_t lanes = hn::Lanes(d);
    const std::size_t n = c.count;
    constexpr std::size_t kVectors = sizeof...(k);
    Rows rows[kVectors] = {LoadRows(c, first + k * lanes)...};
    // Only the columns of the group's own swimmers need the mask.
    const std::size_t own = first + kVectors * lanes < n ? first + kVectors * lanes : n;
    std::size_t j = 0;
    for (; j < first; ++j) {
        const Column cj = ColumnAt(c, j);
        (AddTerm<kMode, false>(rows[k], cj, 0), ...);
    }
    for (; j < own; ++j) {
        const Column cj = ColumnAt(c, j);
        const double self = static_cast<double>(j - first);
        (AddTerm<kMode, true>(rows[k], cj, self - static_cast<double>(k * lanes)), ...);
    }
    for (; j < n; ++j) {
        const Column cj = ColumnAt(c, j);
        (AddTerm<kMode, false>(rows[k], cj, 0), ...);
    }
    for (std::size_t v = 0; v < kVectors && first + v * lanes < end; ++v) StoreRows(c, rows[v], first + v * lanes, end);
}

constexpr std::size_t kVectorsPerGroup = 2;

template <int kMode>
HWY_NOINLINE void BlendRowsIn(const BlendColumns& c, std::size_t begin, std::size_t end) {
    const std::size_t group = kVectorsPerGroup * hn::Lanes(D());
    for (std::size_t first = begin; first < end; first += group) {
        RowGroup<kMode>(c, first, end, std::make_index_sequence<kVectorsPerGroup>());
    }
}

// Swimmers begin .. end - 1 against all the others, into their sums.
void BlendRows(const BlendColumns& c, std::size_t begin, std::size_t end) {
    InMode(c, [&](auto mode) { BlendRowsIn<decltype(mode)::value>(c, begin, end); });
}

// ---- The whole pass, each pair's weight computed once.
//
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
HWY_INLINE void TileRowsPass(const BlendColumns& c, std::size_t t0, std::size_t measureJ, std::size_t next,
                             std::size_t gatherJ, std::size_t first, std::size_t columns, double* distances,
                             double* weights, Sums* s, const double* gathered, const double* tile,
                             std::index_sequence<k...>) {
    const D d;
    constexpr std::size_t kLanes = hn::MaxLanes(D());
    constexpr std::size_t kVectors = sizeof...(k);
    constexpr std::size_t kColumnVectors = kBlock / kLanes;
    const V one = hn::Set(d, 1.0);
    for (std::size_t g = 0; g < kBlock; ++g) {
        const std::size_t at = g * kVectors * kLanes;
        if constexpr (kMeasure) {
            const V oxj = hn::Set(d, c.ox[measureJ + g]), oyj = hn::Set(d, c.oy[measureJ + g]);
            (hn::Store(Distance<kMode>(hn::Sub(hn::LoadU(d, c.ox + next + k * kLanes), oxj),
                                       hn::Sub(hn::LoadU(d, c.oy + next + k * kLanes), oyj)),
                       d, distances + at + k * kLanes),
             ...);
        }
        if constexpr (kInvert) {
            (hn::Store(hn::Div(one, ClampedCube(hn::Load(d, weights + at + k * kLanes))), d,
                       weights + at + k * kLanes),
             ...);
        }
        if constexpr (kGather) {
            const V vxj = hn::Set(d, c.vx[gatherJ + g]), vyj = hn::Set(d, c.vy[gatherJ + g]);
            (Accumulate<kMode>(s[k], hn::Load(d, gathered + at + k * kLanes), vxj, vyj), ...);
            const std::size_t q = g % kColumnVectors;
            const std::size_t i = first - t0 + g / kColumnVectors * kVectors;
            const std::size_t row = gatherJ + q * kLanes;
            Sums cs = LoadSums(c, row);
            const auto take = [&](std::size_t ik) {
                if (ik < columns) {
                    Accumulate<kMode>(cs, hn::Load(d, tile + Transposed(ik, q * kLanes)), hn::Set(d, c.vx[t0 + ik]),
                                      hn::Set(d, c.vy[t0 + ik]));
                }
            };
            (take(i + k), ...);
            SaveSums(c, cs, row);
        }
    }
    (void)one;
    (void)distances;
    (void)weights;
    (void)s;
    (void)gathered;
    (void)next;
    (void)measureJ;
    (void)gatherJ;
    (void)first;
    (void)columns;
    (void)tile;
    (void)t0;
}

// Two vectors a, b, taken as chunks of kSpan lanes, interleaved: with
// kUpper the odd chunks (a's, b's, a's, b's), else the even ones.
template <std::size_t kSpan, bool kUpper>
HWY_INLINE V InterleaveChunks(V a, V b) {
#if HWY_TARGET == HWY_SCALAR
    (void)b;
    return a; // one lane: there is nothing to turn over, and no stage runs
#else
    const D d;
    constexpr std::size_t kLanes = hn::MaxLanes(D());
    if constexpr (2 * kSpan == kLanes) {
        if constexpr (kUpper) return hn::ConcatUpperUpper(d, b, a);
        else return hn::ConcatLowerLower(d, b, a);
    } else if constexpr (kSpan == 1) {
        if constexpr (kUpper) return hn::InterleaveUpper(d, a, b);
        else return hn::InterleaveLower(d, a, b);
    } else {
        // 128-bit blocks of two lanes each, in vectors of at least four blocks.
        static_assert(kSpan == 2, "a block of doubles holds two lanes");
        if constexpr (kUpper) return hn::OddEvenBlocks(b, hn::SwapAdjacentBlocks(a));
        else return hn::OddEvenBlocks(hn::SwapAdjacentBlocks(b), a);
    }
#endif
}

// One stage of TurnOver: vector k and vector k + kSpan (k without the bit
// kSpan) exchange chunks of kSpan lanes.
template <std::size_t kSpan, std::size_t... k>
HWY_INLINE void TurnOverStage(V* x, std::index_sequence<k...>) {
    const auto pair = [x](auto lower) {
        constexpr std::size_t kLower = decltype(lower)::value;
        if constexpr ((kLower & kSpan) == 0) {
            const V a = x[kLower], b = x[kLower + kSpan];
            x[kLower] = InterleaveChunks<kSpan, false>(a, b);
            x[kLower + kSpan] = InterleaveChunks<kSpan, true>(a, b);
        }
    };
    (pair(std::integral_constant<std::size_t, k>()), ...);
}

template <std::size_t kSpan>
HWY_INLINE void TurnOverFrom(V* x) {
    constexpr std::size_t kLanes = hn::MaxLanes(D());
    if constexpr (kSpan < kLanes) {
        TurnOverStage<kSpan>(x, std::make_index_sequence<kLanes>());
        TurnOverFrom<2 * kSpan>(x);
    }
}

// A square of weights, one vector per column (w[k], lane l: row l for column
// k), turned over into one vector per row (t[l], lane k): stage by stage,
// vectors kSpan apart exchange chunks of kSpan lanes, for kSpan = 1, 2, 4 up
// to half the vector.
HWY_INLINE void TurnOver(const V* w, V* t) {
    constexpr std::size_t kLanes = hn::MaxLanes(D());
    for (std::size_t k = 0; k < kLanes; ++k) t[k] = w[k];
    TurnOverFrom<1>(t);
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
// With a chain, the run goes on into the next tiles of the row block while
// the chain lets it, and tells it as each tile is done. Returns where the
// column block of the last tile run starts.
template <int kMode, std::size_t... k>
HWY_INLINE std::size_t TileRowsIn(const BlendColumns& c, std::size_t t0, std::size_t jBegin, std::size_t jEnd,
                                  double* tile, const BlendTileChain* chain, std::index_sequence<k...> batch) {
    const std::size_t columns = t0 + kBlock < c.count ? kBlock : c.count - t0;
    const D d;
    const std::size_t lanes = hn::Lanes(d);
    constexpr std::size_t kVectors = sizeof...(k);
    const std::size_t rows = kVectors * lanes;
    const std::size_t batches = kBlock / rows;
    std::size_t items = (jEnd - jBegin) / kBlock * batches;
    // Item m lies in room[m % 3] throughout. Each step stores into one room
    // and loads from the other two at the same offsets; rooms a multiple of
    // 4 KiB apart would make the machine take those loads for loads of what
    // was just stored, and wait.
    constexpr std::size_t kRoomSkew = 40;
    HWY_ALIGN double room[3][kBlock * kVectors * hn::MaxLanes(D()) + kRoomSkew];
    for (std::size_t step = 0; step < items + 2; ++step) {
        if (chain && step == items && jEnd < t0 && chain->extend(chain->schedule, jEnd)) {
            jEnd += kBlock;
            items += batches;
        }
        double* distances = room[step % 3];
        double* weights = room[(step + 2) % 3];
        double* gathered = room[(step + 1) % 3];
        const bool measure = step < items, invert = step >= 1 && step <= items, gather = step >= 2;
        const std::size_t measureJ = jBegin + step / batches * kBlock;
        const std::size_t next = t0 + step % batches * rows;
        const std::size_t gathering = gather ? step - 2 : 0;
        const std::size_t gatherJ = jBegin + gathering / batches * kBlock;
        const std::size_t first = t0 + gathering % batches * rows;
        Sums s[kVectors];
        ((s[k] = Sums{hn::Zero(d), hn::Zero(d), hn::Zero(d)}), ...);
        if (gather) ((s[k] = LoadSums(c, first + k * lanes)), ...);
        if (measure && invert && gather) {
            TileRowsPass<kMode, true, true, true>(c, t0, measureJ, next, gatherJ, first, columns, distances, weights,
                                                  s, gathered, tile, batch);
        } else if (measure && invert) {
            TileRowsPass<kMode, true, true, false>(c, t0, measureJ, next, gatherJ, first, columns, distances, weights,
                                                   s, gathered, tile, batch);
        } else if (measure) {
            TileRowsPass<kMode, true, false, false>(c, t0, measureJ, next, gatherJ, first, columns, distances, weights,
                                                    s, gathered, tile, batch);
        } else if (invert) {
            TileRowsPass<kMode, false, true, true>(c, t0, measureJ, next, gatherJ, first, columns, distances, weights,
                                                   s, gathered, tile, batch);
        } else {
            TileRowsPass<kMode, false, false, true>(c, t0, measureJ, next, gatherJ, first, columns, distances, weights,
                                                    s, gathered, tile, batch);
        }
        if (gather) ((SaveSums(c, s[k], first + k * lanes)), ...);
        if (invert) Transpose<kVectors>(weights, (step - 1) % batches * rows, tile);
        if (chain && gather && gathering % batches == batches - 1) chain->done(chain->schedule, gatherJ);
    }
    return jEnd - kBlock;
}

// The same tiles for vectors of up to four swimmers, square by square in
// registers (blend_squares-inl.h).
template <int kMode>
HWY_NOINLINE std::size_t SweepSquares(const BlendColumns& c, std::size_t t0, std::size_t jBegin, std::size_t jEnd,
                                      const BlendTileChain* chain);

template <int kMode>
HWY_INLINE std::size_t TileRows(const BlendColumns& c, std::size_t t0, std::size_t jBegin, std::size_t jEnd,
                                double* tile, const BlendTileChain* chain = nullptr) {
    if constexpr (hn::MaxLanes(D()) <= 4) {
        (void)tile;
        return SweepSquares<kMode>(c, t0, jBegin, jEnd, chain);
    } else {
        return TileRowsIn<kMode>(c, t0, jBegin, jEnd, tile, chain, std::make_index_sequence<kTileRowVectors>());
    }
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
HWY_INLINE void TileOwn(const BlendColumns& c, std::size_t t0) {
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

// One step of the pass: the tile between the blocks from t0 and from j0
// (j0 < t0), and the next ones of the row block as far as the chain lets it,
// or a block's own tile (j0 == t0), into the sums. `tile` is the caller's
// room for kBlock * kBlock weights. Returns where the column block of the
// last tile run starts.
template <int kMode>
HWY_NOINLINE std::size_t BlendTilePair(const BlendColumns& c, std::size_t t0, std::size_t j0, double* tile,
                                       const BlendTileChain* chain) {
    if (j0 == t0) {
        TileOwn<kMode>(c, t0);
        return j0;
    }
    return TileRows<kMode>(c, t0, j0, j0 + kBlock, tile, chain);
}

// The whole pass on one thread, in the order above.
template <int kMode>
HWY_NOINLINE void BlendAllPairsOnce(const BlendColumns& c) {
    const std::size_t n = c.count;
    for (std::size_t t0 = 0; t0 < n; t0 += kBlock) {
        if (t0 > 0) TileRows<kMode>(c, t0, 0, t0, c.tile);
        TileOwn<kMode>(c, t0);
    }
}

std::size_t BlendTile(const BlendColumns& c, std::size_t t0, std::size_t j0, double* tile,
                      const BlendTileChain* chain) {
    std::size_t last = j0;
    InMode(c, [&](auto mode) { last = BlendTilePair<decltype(mode)::value>(c, t0, j0, tile, chain); });
    return last;
}

// Whether this instruction set computes each pair's weight once: its vectors
// hold at most eight swimmers, as far as TurnOver's stages are written.
bool BlendPairsOnce() { return hn::MaxLanes(D()) <= 8; }

// The whole pass on the calling thread, into the sums.
void BlendAll(const BlendColumns& c) {
    if constexpr (hn::MaxLanes(D()) > 8) {
        BlendRows(c, 0, c.count);
    } else {
        InMode(c, [&](auto mode) { BlendAllPairsOnce<decltype(mode)::value>(c); });
    }
}

std::int64_t BlendTarget() { return HWY_TARGET; }

void RoundTame(const double* in, double* out, std::size_t n) {
    const D d;
    const std::size_t lanes = hn::Lanes(d);
    for (std::size_t i = 0; i < n; i += lanes) {
        HWY_ALIGN double part[hn::MaxLanes(D())] = {};
        const std::size_t count = n - i < lanes ? n - i : lanes;
        for (std::size_t l = 0; l < count; ++l) part[l] = in[i + l];
        hn::Store(RoundNormalToSingle(hn::Load(d, part)), d, part);
        for (std::size_t l = 0; l < count; ++l) out[i + l] = part[l];
    }
}

} // namespace HWY_NAMESPACE
} // namespace rivuly
HWY_AFTER_NAMESPACE();

#include "model/blend_squares-inl.h"

#endif // include guard
