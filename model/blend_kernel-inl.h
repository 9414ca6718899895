// The pairwise pass of a tick, vectorised across swimmers: every lane holds one
// swimmer i, and the loop over the other swimmers j runs in ascending order with
// j's values broadcast to every lane. Each lane thus gathers exactly the terms
// of the plain loop in BlendSumsLiteral, in the same order, with the same
// operations and one rounding per term, and ends with the same bits.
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

// The double nearest to the single that a double rounds to. Beyond the single
// range this gives an infinity where Store saturates; the caller deals with it.
HWY_INLINE V RoundToSingle(V v) { return hn::PromoteTo(D(), hn::DemoteTo(DF(), v)); }

// The same rounding done on the bits, to nearest with ties to even at the
// 24th significant bit. It is the single's rounding only where the result is
// zero or a normal single: below the single's normal range the single has
// fewer bits.
HWY_INLINE V RoundTo24Bits(V v) {
    const hn::RebindToUnsigned<D> du;
    auto bits = hn::BitCast(du, v);
    const auto odd = hn::And(hn::ShiftRight<29>(bits), hn::Set(du, 1));
    bits = hn::Add(bits, hn::Add(odd, hn::Set(du, (std::uint64_t{1} << 28) - 1)));
    bits = hn::And(bits, hn::Set(du, ~((std::uint64_t{1} << 29) - 1)));
    return hn::BitCast(D(), bits);
}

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

std::int64_t BlendTarget() { return HWY_TARGET; }

} // namespace HWY_NAMESPACE
} // namespace rivuly
HWY_AFTER_NAMESPACE();

#endif // include guard
