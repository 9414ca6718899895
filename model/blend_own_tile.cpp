// A block's own tile, square by square (TileOwn, blend_tiles-inl.h), for a
// swarm whose sums are rounded by conversion, compiled once per instruction
// set: Highway includes this file again for each, and the part in HWY_ONCE,
// compiled once, dispatches to the widest the machine has, and chooses the
// own tile of the swarm's way of rounding.

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "model/blend_own_tile.cpp"
#include "hwy/foreach_target.h" // IWYU pragma: keep

#include "hwy/highway.h"
#include "model/blend_tiles-inl.h"

HWY_BEFORE_NAMESPACE();
namespace rivuly {
namespace HWY_NAMESPACE {

void BlendOwnTileConvert(const BlendColumns& c, std::size_t t0) { TileOwn<kConvert>(c, t0); }

} // namespace HWY_NAMESPACE
} // namespace rivuly
HWY_AFTER_NAMESPACE();

#if HWY_ONCE

#include "model/blend_kernel.h"

namespace rivuly {

HWY_EXPORT(BlendOwnTileConvert);

void BlendOwnTileConvert(const BlendColumns& c, std::size_t t0) { HWY_DYNAMIC_DISPATCH(BlendOwnTileConvert)(c, t0); }

void BlendOwnTile(const BlendColumns& c, std::size_t t0) {
    switch (RoundingFor(c.kind)) {
    case BlendRounding::kConvert: return BlendOwnTileConvert(c, t0);
    case BlendRounding::kFar: return BlendOwnTileFar(c, t0);
    case BlendRounding::kTame: return BlendOwnTileTame(c, t0);
    }
}

} // namespace rivuly

#endif // HWY_ONCE
