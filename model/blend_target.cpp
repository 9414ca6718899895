// What the kernel's instruction set is, compiled once per instruction set:
// Highway includes this file again for each, and the part in HWY_ONCE,
// compiled once, asks the one the kernel dispatches to.

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "model/blend_target.cpp"
#include "hwy/foreach_target.h" // IWYU pragma: keep

#include "hwy/highway.h"
#include "model/blend_kernel.h"

HWY_BEFORE_NAMESPACE();
namespace rivuly {
namespace HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

KernelTarget BlendKernelTarget() {
    return {.target = HWY_TARGET, .weighsPairsOnce = hn::MaxLanes(hn::ScalableTag<double>()) <= 8};
}

} // namespace HWY_NAMESPACE
} // namespace rivuly
HWY_AFTER_NAMESPACE();

#if HWY_ONCE

#include "model/blend_sums.h"

namespace rivuly {

HWY_EXPORT(BlendKernelTarget);

KernelTarget BlendKernelTarget() { return HWY_DYNAMIC_DISPATCH(BlendKernelTarget)(); }

std::int64_t BlendTarget() { return BlendKernelTarget().target; }

} // namespace rivuly

#endif // HWY_ONCE
