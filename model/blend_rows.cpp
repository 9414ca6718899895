// The pass row by row (blend_rows-inl.h), compiled once per instruction set:
// Highway includes this file again for each, and the part in HWY_ONCE,
// compiled once, dispatches to the widest the machine has.

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "model/blend_rows.cpp"
#include "hwy/foreach_target.h" // IWYU pragma: keep

#include "hwy/highway.h"
#include "model/blend_rows-inl.h"

HWY_BEFORE_NAMESPACE();
namespace rivuly {
namespace HWY_NAMESPACE {

void BlendRows(const BlendColumns& c, std::size_t begin, std::size_t end) {
    InMode(c, [&](auto mode) { BlendRowsIn<decltype(mode)::value>(c, begin, end); });
}

} // namespace HWY_NAMESPACE
} // namespace rivuly
HWY_AFTER_NAMESPACE();

#if HWY_ONCE

#include "model/blend_kernel.h"

namespace rivuly {

HWY_EXPORT(BlendRows);

void BlendRows(const BlendColumns& c, std::size_t begin, std::size_t end) {
    HWY_DYNAMIC_DISPATCH(BlendRows)(c, begin, end);
}

} // namespace rivuly

#endif // HWY_ONCE
