// A block's own tile, square by square (TileOwn, blend_tiles-inl.h), for a
// far swarm, compiled once per instruction set: Highway includes this file
// again for each, and the part in HWY_ONCE, compiled once, dispatches to the
// widest the machine has.

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "model/blend_own_tile_far.cpp"
#include "hwy/foreach_target.h" // IWYU pragma: keep

#include "hwy/highway.h"
#include "model/blend_tiles-inl.h"

HWY_BEFORE_NAMESPACE();
namespace rivuly {
namespace HWY_NAMESPACE {

void BlendOwnTileFar(const BlendColumns& c, std::size_t t0) { TileOwn<kFar>(c, t0); }

} // namespace HWY_NAMESPACE
} // namespace rivuly
HWY_AFTER_NAMESPACE();

#if HWY_ONCE

#include "model/blend_kernel.h"

namespace rivuly {

HWY_EXPORT(BlendOwnTileFar);

void BlendOwnTileFar(const BlendColumns& c, std::size_t t0) { HWY_DYNAMIC_DISPATCH(BlendOwnTileFar)(c, t0); }

} // namespace rivuly

#endif // HWY_ONCE
