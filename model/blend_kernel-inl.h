// The pairwise pass of a tick, vectorised across swimmers: every lane holds one
// swimmer i, and the other swimmers j come in ascending order with j's values
// broadcast to every lane. Each lane thus gathers exactly the terms of the
// plain loop in BlendSumsLiteral, in the same order, with the same operations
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
#include <utility>

#include "hwy/highway.h"
#include "model/blend_sums.h"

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

// The weight 1 / max(r, 1)^3 of the distance between the own-move positions,
// as the plain loop computes it: r is the double square root saturated at the
// largest single (as Store does) and rounded to single before it is clamped
// and cubed. The multiplies and the add stay separate operations. Without
// kFar no distance can pass the largest single, so the saturation can go; the
// inputs are finite, so r is never NaN and Max clamps as the comparison does.
template <bool kFar>
HWY_INLINE V Weight(V dx, V dy) {
    const D d;
    const V one = hn::Set(d, 1.0);
    V r = hn::Sqrt(hn::Add(hn::Mul(dx, dx), hn::Mul(dy, dy)));
    if constexpr (kFar) {
        const V top = hn::Set(d, static_cast<double>(FLT_MAX));
        r = hn::IfThenElse(hn::Lt(top, r), top, r);
    }
    r = hn::Max(RoundToSingle(r), one);
    return hn::Div(one, hn::Mul(hn::Mul(r, r), r));
}

// One vector of swimmers: their own-move positions and their three sums.
struct Rows {
    V ox, oy, x, y, wsum;
};

HWY_INLINE Rows LoadRows(const BlendColumns& c, std::size_t at) {
    const D d;
    return {hn::LoadU(d, c.ox + at), hn::LoadU(d, c.oy + at), hn::LoadU(d, c.x + at), hn::LoadU(d, c.y + at),
            hn::LoadU(d, c.wsum + at)};
}

// Swimmer j's values, broadcast to every lane.
struct Column {
    V ox, oy, vx, vy;
};

// Adds swimmer j's term to every lane. With kSkipSelf, the lane that is
// swimmer j itself (`self` counts lanes from the vector's first swimmer, and
// may be out of the vector) keeps its sums: the term is left out, not added
// as zero, because adding zero would turn a sum of -0 into +0.
template <bool kFar, bool kSkipSelf>
HWY_INLINE void AddTerm(Rows& rows, const Column& j, double self) {
    const D d;
    const V w = Weight<kFar>(hn::Sub(rows.ox, j.ox), hn::Sub(rows.oy, j.oy));
    const V x = RoundToSingle(hn::Add(rows.x, hn::Mul(w, j.vx)));
    const V y = RoundToSingle(hn::Add(rows.y, hn::Mul(w, j.vy)));
    const V wsum = RoundToSingle(hn::Add(rows.wsum, w));
    if constexpr (kSkipSelf) {
        const auto other = hn::Ne(hn::Iota(d, 0.0), hn::Set(d, self));
        rows.x = hn::IfThenElse(other, x, rows.x);
        rows.y = hn::IfThenElse(other, y, rows.y);
        rows.wsum = hn::IfThenElse(other, wsum, rows.wsum);
    } else {
        (void)self;
        rows.x = x;
        rows.y = y;
        rows.wsum = wsum;
    }
}

HWY_INLINE void StoreRows(const Rows& rows, std::size_t first, std::size_t end, Swimmer* out) {
    const DF df;
    HWY_ALIGN float x[hn::MaxLanes(DF())];
    HWY_ALIGN float y[hn::MaxLanes(DF())];
    HWY_ALIGN float wsum[hn::MaxLanes(DF())];
    hn::Store(hn::DemoteTo(df, rows.x), df, x);
    hn::Store(hn::DemoteTo(df, rows.y), df, y);
    hn::Store(hn::DemoteTo(df, rows.wsum), df, wsum);
    for (std::size_t l = 0; l < hn::Lanes(df) && first + l < end; ++l) {
        Swimmer& s = out[first + l];
        s.x = x[l];
        s.y = y[l];
        s.wsum = wsum[l];
    }
}

// kVectors vectors of swimmers, from `first` on (those below `end`), against
// all the others. The vectors share each broadcast of j and keep the adders
// busy while one vector's sums wait for their roundings.
template <bool kFar, std::size_t... k>
HWY_INLINE void RowGroup(const BlendColumns& c, std::size_t first, std::size_t end, Swimmer* out,
                         std::index_sequence<k...>) {
    const D d;
    const std::size_t lanes = hn::Lanes(d);
    const std::size_t n = c.count;
    constexpr std::size_t kVectors = sizeof...(k);
    Rows rows[kVectors] = {LoadRows(c, first + k * lanes)...};
    const auto column = [&c, d](std::size_t j) HWY_ATTR {
        return Column{hn::Set(d, c.ox[j]), hn::Set(d, c.oy[j]), hn::Set(d, c.vx[j]), hn::Set(d, c.vy[j])};
    };
    // Only the columns of the group's own swimmers need the mask.
    const std::size_t own = first + kVectors * lanes < n ? first + kVectors * lanes : n;
    std::size_t j = 0;
    for (; j < first; ++j) {
        const Column cj = column(j);
        (AddTerm<kFar, false>(rows[k], cj, 0), ...);
    }
    for (; j < own; ++j) {
        const Column cj = column(j);
        const double self = static_cast<double>(j - first);
        (AddTerm<kFar, true>(rows[k], cj, self - static_cast<double>(k * lanes)), ...);
    }
    for (; j < n; ++j) {
        const Column cj = column(j);
        (AddTerm<kFar, false>(rows[k], cj, 0), ...);
    }
    for (std::size_t v = 0; v < kVectors && first + v * lanes < end; ++v) StoreRows(rows[v], first + v * lanes, end, out);
}

constexpr std::size_t kVectorsPerGroup = 2;

void BlendRows(const BlendColumns& c, std::size_t begin, std::size_t end, Swimmer* out) {
    const std::size_t group = kVectorsPerGroup * hn::Lanes(D());
    for (std::size_t first = begin; first < end; first += group) {
        if (c.far) {
            RowGroup<true>(c, first, end, out, std::make_index_sequence<kVectorsPerGroup>());
        } else {
            RowGroup<false>(c, first, end, out, std::make_index_sequence<kVectorsPerGroup>());
        }
    }
}

// ---- The whole pass on one thread, each pair's weight computed once.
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
// The transposed tile is written four columns at a time by an interleaving
// store, so one vector of it holds at most four swimmers: wider vectors keep
// to the row-by-row pass.

constexpr std::size_t kBlock = kBlendBlock;

HWY_INLINE Rows LoadSums(const BlendColumns& c, std::size_t at) {
    const D d;
    return {hn::LoadU(d, c.ox + at), hn::LoadU(d, c.oy + at), hn::LoadU(d, c.sx + at), hn::LoadU(d, c.sy + at),
            hn::LoadU(d, c.swsum + at)};
}

HWY_INLINE void SaveSums(const BlendColumns& c, const Rows& rows, std::size_t at) {
    const D d;
    hn::StoreU(rows.x, d, c.sx + at);
    hn::StoreU(rows.y, d, c.sy + at);
    hn::StoreU(rows.wsum, d, c.swsum + at);
}

HWY_INLINE void Accumulate(Rows& rows, V w, V vx, V vy) {
    rows.x = RoundToSingle(hn::Add(rows.x, hn::Mul(w, vx)));
    rows.y = RoundToSingle(hn::Add(rows.y, hn::Mul(w, vy)));
    rows.wsum = RoundToSingle(hn::Add(rows.wsum, w));
}

// Where the transposed tile keeps the weight of row `i` (of block T) for
// column `j` (of block J), both counted within their blocks: four columns of
// one row side by side.
HWY_INLINE std::size_t Transposed(std::size_t i, std::size_t j) { return ((j / 4) * kBlock + i) * 4 + j % 4; }

// Rows of block T (from t0) against the columns of an earlier, full block J
// (from j0): their sums take the terms in, and the transposed tile keeps the
// weights.
template <bool kFar>
HWY_INLINE void TileRows(const BlendColumns& c, std::size_t t0, std::size_t j0, double* tile) {
    const D d;
    const std::size_t lanes = hn::Lanes(d);
    for (std::size_t v = 0; v < kBlock; v += 2 * lanes) {
        Rows a = LoadSums(c, t0 + v);
        Rows b = LoadSums(c, t0 + v + lanes);
        for (std::size_t g = 0; g < kBlock; g += 4) {
            V wa[4], wb[4];
            for (std::size_t q = 0; q < 4; ++q) {
                const std::size_t j = j0 + g + q;
                const V oxj = hn::Set(d, c.ox[j]), oyj = hn::Set(d, c.oy[j]);
                const V vxj = hn::Set(d, c.vx[j]), vyj = hn::Set(d, c.vy[j]);
                wa[q] = Weight<kFar>(hn::Sub(a.ox, oxj), hn::Sub(a.oy, oyj));
                wb[q] = Weight<kFar>(hn::Sub(b.ox, oxj), hn::Sub(b.oy, oyj));
                Accumulate(a, wa[q], vxj, vyj);
                Accumulate(b, wb[q], vxj, vyj);
            }
            hn::StoreInterleaved4(wa[0], wa[1], wa[2], wa[3], d, tile + Transposed(v, g));
            hn::StoreInterleaved4(wb[0], wb[1], wb[2], wb[3], d, tile + Transposed(v + lanes, g));
        }
        SaveSums(c, a, t0 + v);
        SaveSums(c, b, t0 + v + lanes);
    }
}

// Rows of the earlier block J (from j0) against the `columns` columns of
// block T (from t0), from the transposed tile.
HWY_INLINE void TileColumns(const BlendColumns& c, std::size_t j0, std::size_t t0, std::size_t columns,
                            const double* tile) {
    const D d;
    const std::size_t lanes = hn::Lanes(d);
    for (std::size_t u = 0; u < kBlock; u += 2 * lanes) {
        Rows a = LoadSums(c, j0 + u);
        Rows b = LoadSums(c, j0 + u + lanes);
        for (std::size_t i = 0; i < columns; ++i) {
            const V vxi = hn::Set(d, c.vx[t0 + i]), vyi = hn::Set(d, c.vy[t0 + i]);
            Accumulate(a, hn::LoadU(d, tile + Transposed(i, u)), vxi, vyi);
            Accumulate(b, hn::LoadU(d, tile + Transposed(i, u + lanes)), vxi, vyi);
        }
        SaveSums(c, a, j0 + u);
        SaveSums(c, b, j0 + u + lanes);
    }
}

// Rows of block T (from t0) against the swimmers of their own block that
// exist (t0 .. n - 1 at most), each leaving itself out.
template <bool kFar>
HWY_INLINE void TileOwn(const BlendColumns& c, std::size_t t0) {
    const D d;
    const std::size_t lanes = hn::Lanes(d);
    const std::size_t own = t0 + kBlock < c.count ? t0 + kBlock : c.count;
    for (std::size_t v = 0; t0 + v < own; v += lanes) {
        Rows a = LoadSums(c, t0 + v);
        for (std::size_t j = t0; j < own; ++j) {
            const Column cj{hn::Set(d, c.ox[j]), hn::Set(d, c.oy[j]), hn::Set(d, c.vx[j]), hn::Set(d, c.vy[j])};
            AddTerm<kFar, true>(a, cj, static_cast<double>(j - t0) - static_cast<double>(v));
        }
        SaveSums(c, a, t0 + v);
    }
}

// TileRows of the tile from (t0, j0) into `tile`, and at the same time
// TileColumns of the tile before it, from (t0, before) in `done`: the two
// touch different rows, and interleaved they keep both the divider and the
// adders busy.
template <bool kFar>
HWY_INLINE void TileRowsAndColumns(const BlendColumns& c, std::size_t t0, std::size_t j0, double* tile,
                                   std::size_t before, const double* done, std::size_t columns) {
    const D d;
    const std::size_t lanes = hn::Lanes(d);
    for (std::size_t v = 0; v < kBlock; v += 2 * lanes) {
        Rows a = LoadSums(c, t0 + v);
        Rows b = LoadSums(c, t0 + v + lanes);
        Rows e = LoadSums(c, before + v);
        Rows f = LoadSums(c, before + v + lanes);
        for (std::size_t g = 0; g < kBlock; g += 4) {
            V wa[4], wb[4];
            for (std::size_t q = 0; q < 4; ++q) {
                const std::size_t k = g + q;
                const std::size_t j = j0 + k;
                const V oxj = hn::Set(d, c.ox[j]), oyj = hn::Set(d, c.oy[j]);
                const V vxj = hn::Set(d, c.vx[j]), vyj = hn::Set(d, c.vy[j]);
                wa[q] = Weight<kFar>(hn::Sub(a.ox, oxj), hn::Sub(a.oy, oyj));
                wb[q] = Weight<kFar>(hn::Sub(b.ox, oxj), hn::Sub(b.oy, oyj));
                Accumulate(a, wa[q], vxj, vyj);
                Accumulate(b, wb[q], vxj, vyj);
                if (k < columns) {
                    const V vxi = hn::Set(d, c.vx[t0 + k]), vyi = hn::Set(d, c.vy[t0 + k]);
                    Accumulate(e, hn::LoadU(d, done + Transposed(k, v)), vxi, vyi);
                    Accumulate(f, hn::LoadU(d, done + Transposed(k, v + lanes)), vxi, vyi);
                }
            }
            hn::StoreInterleaved4(wa[0], wa[1], wa[2], wa[3], d, tile + Transposed(v, g));
            hn::StoreInterleaved4(wb[0], wb[1], wb[2], wb[3], d, tile + Transposed(v + lanes, g));
        }
        SaveSums(c, a, t0 + v);
        SaveSums(c, b, t0 + v + lanes);
        SaveSums(c, e, before + v);
        SaveSums(c, f, before + v + lanes);
    }
}

template <bool kFar>
HWY_INLINE void BlendAllPairsOnce(const BlendColumns& c, Swimmer* out) {
    const std::size_t n = c.count;
    for (std::size_t t0 = 0; t0 < n; t0 += kBlock) {
        const std::size_t columns = t0 + kBlock < n ? kBlock : n - t0;
        // Two tiles in turn: the rows of block T take one in while the rows
        // of the block before take the other in.
        double* tiles[2] = {c.tile, c.tile + kBlock * kBlock};
        for (std::size_t j0 = 0; j0 < t0; j0 += kBlock) {
            double* tile = tiles[(j0 / kBlock) % 2];
            if (j0 == 0) {
                TileRows<kFar>(c, t0, j0, tile);
            } else {
                TileRowsAndColumns<kFar>(c, t0, j0, tile, j0 - kBlock, tiles[(j0 / kBlock + 1) % 2], columns);
            }
        }
        if (t0 > 0) TileColumns(c, t0 - kBlock, t0, columns, tiles[(t0 / kBlock + 1) % 2]);
        TileOwn<kFar>(c, t0);
    }
    for (std::size_t i = 0; i < n; ++i) {
        out[i].x = static_cast<float>(c.sx[i]);
        out[i].y = static_cast<float>(c.sy[i]);
        out[i].wsum = static_cast<float>(c.swsum[i]);
    }
}

// One step of the pass shared out over threads: the tile between the blocks
// from t0 and from j0 (j0 < t0), or a block's own tile (j0 == t0), into the
// sums. `tile` is the caller's room for kBlock * kBlock weights.
template <bool kFar>
HWY_INLINE void BlendTilePair(const BlendColumns& c, std::size_t t0, std::size_t j0, double* tile) {
    if (j0 == t0) {
        TileOwn<kFar>(c, t0);
    } else {
        TileRows<kFar>(c, t0, j0, tile);
        TileColumns(c, j0, t0, t0 + kBlock < c.count ? kBlock : c.count - t0, tile);
    }
}

void BlendTile(const BlendColumns& c, std::size_t t0, std::size_t j0, double* tile) {
    if (c.far) {
        BlendTilePair<true>(c, t0, j0, tile);
    } else {
        BlendTilePair<false>(c, t0, j0, tile);
    }
}

// Whether this instruction set computes each pair's weight once: its vectors
// hold at most four swimmers.
bool BlendPairsOnce() { return hn::MaxLanes(D()) <= 4; }

void BlendAll(const BlendColumns& c, Swimmer* out) {
    if constexpr (hn::MaxLanes(D()) > 4) {
        BlendRows(c, 0, c.count, out);
    } else if (c.far) {
        BlendAllPairsOnce<true>(c, out);
    } else {
        BlendAllPairsOnce<false>(c, out);
    }
}

std::int64_t BlendTarget() { return HWY_TARGET; }

} // namespace HWY_NAMESPACE
} // namespace rivuly
HWY_AFTER_NAMESPACE();

#endif // include guard
