// The tiles between two blocks (TileRows, blend_tiles-inl.h; SweepSquares,
// blend_squares-inl.h, on vectors of two to four doubles), compiled once per
// instruction set: Highway includes this file again for each, and the
// part in HWY_ONCE, compiled once, dispatches to the widest the machine has.

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "model/blend_tile_rows.cpp"
#include "hwy/foreach_target.h" // IWYU pragma: keep

#include "hwy/highway.h"
#include "model/blend_squares-inl.h"
#include "model/blend_tiles-inl.h"

HWY_BEFORE_NAMESPACE();
namespace rivuly {
namespace HWY_NAMESPACE {

std::size_t BlendTileRows(const BlendColumns& c, const TileRun& run) {
    std::size_t last = run.jBegin;
    InMode(c, [&](auto mode) {
        // One lane gains nothing by the squares: every term of the columns'
        // side would go through memory on its own.
        if constexpr (hn::MaxLanes(D()) >= 2 && hn::MaxLanes(D()) <= 4) {
            last = SweepSquares<decltype(mode)::value>(c, run);
        } else {
            last = TileRows<decltype(mode)::value>(c, run);
        }
    });
    return last;
}

} // namespace HWY_NAMESPACE
} // namespace rivuly
HWY_AFTER_NAMESPACE();

#if HWY_ONCE

#include "model/blend_kernel.h"

namespace rivuly {

HWY_EXPORT(BlendTileRows);

std::size_t BlendTileRows(const BlendColumns& c, const TileRun& run) {
    return HWY_DYNAMIC_DISPATCH(BlendTileRows)(c, run);
}

} // namespace rivuly

#endif // HWY_ONCE
