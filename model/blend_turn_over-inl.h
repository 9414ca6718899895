// A square of weights turned over in registers: one vector per column into
// one vector per row, for every vector width up to eight lanes, with
// Highway's own operations. Moves weights, computes nothing.

#if defined(RIVULY_MODEL_BLEND_TURN_OVER_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef RIVULY_MODEL_BLEND_TURN_OVER_INL_H_
#undef RIVULY_MODEL_BLEND_TURN_OVER_INL_H_
#else
#define RIVULY_MODEL_BLEND_TURN_OVER_INL_H_
#endif

#include <cstddef>
#include <type_traits>
#include <utility>

#include "hwy/highway.h"
#include "model/blend_weight-inl.h"

HWY_BEFORE_NAMESPACE();
namespace rivuly {
namespace HWY_NAMESPACE {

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

} // namespace HWY_NAMESPACE
} // namespace rivuly
HWY_AFTER_NAMESPACE();

#endif // include guard
