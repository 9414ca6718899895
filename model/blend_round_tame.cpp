// The tame rounding of the kernel (blend_weight-inl.h) on its own, as each
// instruction set runs it, for the tests to hold it to the conversion,
// compiled once per instruction set:
// Highway includes this file again for each, and the part in HWY_ONCE,
// compiled once, dispatches to the widest the machine has.

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "model/blend_round_tame.cpp"
#include "hwy/foreach_target.h" // IWYU pragma: keep

#include "hwy/highway.h"
#include "model/blend_weight-inl.h"

HWY_BEFORE_NAMESPACE();
namespace rivuly {
namespace HWY_NAMESPACE {

void RoundTame(const double* in, double* out, std::size_t n) {
    const D d;
    const std::size_t lanes = hn::Lanes(d);
    for (std::size_t i = 0; i < n; i += lanes) {
        HWY_ALIGN double part[hn::MaxLanes(D())] = {};
        const std::size_t count = n - i < lanes ? n - i : lanes;
        for (std::size_t l = 0; l < count; ++l) part[l] = in[i + l];
        hn::Store(RoundSum<kTame>(hn::Load(d, part)), d, part);
        for (std::size_t l = 0; l < count; ++l) out[i + l] = part[l];
    }
}

} // namespace HWY_NAMESPACE
} // namespace rivuly
HWY_AFTER_NAMESPACE();

#if HWY_ONCE

#include <algorithm>

#include "model/blend_sums.h"

namespace rivuly {

HWY_EXPORT(RoundTame);

void BlendRoundTame(std::span<const double> in, std::span<double> out) {
    HWY_DYNAMIC_DISPATCH(RoundTame)(in.data(), out.data(), std::min(in.size(), out.size()));
}

} // namespace rivuly

#endif // HWY_ONCE
