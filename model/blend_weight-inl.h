// The roundings and the weight of the pairwise pass, for every way through
// the pairs: each term is rounded as the plain loop in BlendSumsPlain rounds
// it, with the same operations (a multiply and an add stay two operations).
//
// Written once for every instruction set the program dispatches to; each
// kernel source that includes it is compiled once per instruction set (see
// blend_rows.cpp).

#if defined(RIVULY_MODEL_BLEND_WEIGHT_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef RIVULY_MODEL_BLEND_WEIGHT_INL_H_
#undef RIVULY_MODEL_BLEND_WEIGHT_INL_H_
#else
#define RIVULY_MODEL_BLEND_WEIGHT_INL_H_
#endif

#include <cfloat>
#include <cstddef>
#include <type_traits>

#include "hwy/highway.h"
#include "model/blend_kernel.h"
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
    switch (RoundingFor(c.kind)) {
    case BlendRounding::kConvert: return pass(ModeTag<kConvert>());
    case BlendRounding::kFar: return pass(ModeTag<kFar>());
    case BlendRounding::kTame: return pass(ModeTag<kTame>());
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

// Whether the kernel rounds by Veltkamp's split where it may. On vectors of
// two doubles the conversions to single and back are the cheaper way: the
// split's two subtractions take the adders, which the pass is short of,
// where a conversion of two lanes does not (docs/performance.md, "The pass
// on AVX2, SSE4 and SSSE3"). Wider vectors and one lane keep the split.
constexpr bool kSplitRounds = hn::MaxLanes(D()) != 2;

// The rounding of a sum in mode kMode, the tame one included: its bits are
// the conversion's in every mode.
template <int kMode>
HWY_INLINE V RoundSum(V v) {
    if constexpr (kMode == kTame && kSplitRounds) {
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
// rounded, so the clamp makes RoundNormalToSingle exact here in every mode;
// r never passes the largest single (Distance), so the conversion is exact
// too.
HWY_INLINE V ClampedCube(V r) {
    if constexpr (kSplitRounds) {
        r = RoundNormalToSingle(r);
    } else {
        r = RoundToSingle(r);
    }
    r = hn::Max(r, hn::Set(D(), 1.0));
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

// Adds the term of weight w and velocity (vx, vy) to the sums, one rounding
// each.
template <int kMode>
HWY_INLINE void Accumulate(Sums& s, V w, V vx, V vy) {
    s.x = RoundSum<kMode>(hn::Add(s.x, hn::Mul(w, vx)));
    s.y = RoundSum<kMode>(hn::Add(s.y, hn::Mul(w, vy)));
    s.wsum = RoundSum<kMode>(hn::Add(s.wsum, w));
}

} // namespace HWY_NAMESPACE
} // namespace rivuly
HWY_AFTER_NAMESPACE();

#endif // include guard
