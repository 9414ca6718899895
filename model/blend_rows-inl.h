// The pairwise pass row by row, vectorised across swimmers: every lane holds
// one swimmer i, and the other swimmers j come in ascending order with j's
// values broadcast to every lane. Each lane thus gathers exactly the terms of
// the plain loop in BlendSumsPlain, in the same order, with one rounding per
// term, and ends with the same bits; each weight is computed for one swimmer.
// The vectors of rows and their terms are also the tiles pass's (see
// blend_tiles-inl.h).

#if defined(RIVULY_MODEL_BLEND_ROWS_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef RIVULY_MODEL_BLEND_ROWS_INL_H_
#undef RIVULY_MODEL_BLEND_ROWS_INL_H_
#else
#define RIVULY_MODEL_BLEND_ROWS_INL_H_
#endif

#include <cstddef>
#include <utility>

#include "hwy/highway.h"
#include "model/blend_scratch.h"
#include "model/blend_weight-inl.h"

HWY_BEFORE_NAMESPACE();
namespace rivuly {
namespace HWY_NAMESPACE {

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

} // namespace HWY_NAMESPACE
} // namespace rivuly
HWY_AFTER_NAMESPACE();

#endif // include guard
