// The pixels of a block of tails in vectors, for Draw's fast walk. Highway
// compiles the code outside HWY_ONCE once per instruction set, by including
// this file again for each.

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "render/tail_block.cpp"
#include "hwy/foreach_target.h" // IWYU pragma: keep

#include "hwy/highway.h"
#include "render/draw.h"
#include "render/tail_block.h"

HWY_BEFORE_NAMESPACE();
namespace rivuly {
namespace HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

// Every coordinate to its pixel, as PixelOf maps it: widened to double, times
// the scale of its axis, plus the shift, then to the nearest whole number with
// ties to even, which for |v| below 2^52 is v plus 2^52 with v's sign, less
// the same again. From 2^52 on, and for a value that is not a number, the
// result is not a whole number below 2^52 in magnitude either, so it fails the
// range test as the exact rounding would.
void MapCoordinates(TailBlock& block, int coordinates, double shift) {
    using D = hn::ScalableTag<double>;
    const D d;
    const hn::Rebind<float, D> df;
    const hn::Rebind<std::int32_t, D> di;
    constexpr std::size_t kLanes = hn::MaxLanes(D());
    // x and y alternate, and every vector of two lanes or more starts on an x.
    HWY_ALIGN double scale[kLanes];
    for (std::size_t lane = 0; lane < kLanes; ++lane) scale[lane] = lane % 2 ? kPixelsDown : kPixelsAcross;
    const auto alternating = hn::Load(d, scale);
    const auto shifts = hn::Set(d, shift);
    const auto whole = hn::Set(d, 4503599627370496.0); // 2^52
    const auto lowest = hn::Set(d, -2147483648.0);
    const auto highest = hn::Set(d, 2147483647.0);
    const auto yes = hn::Set(d, -1.0);
    const int lanes = static_cast<int>(hn::Lanes(d));
    for (int c = 0; c < coordinates; c += lanes) {
        const auto scales = lanes > 1 ? alternating : hn::Set(d, c % 2 ? kPixelsDown : kPixelsAcross);
        const auto v = hn::Add(hn::Mul(hn::PromoteTo(d, hn::LoadU(df, block.coordinate.data() + c)), scales), shifts);
        const auto signedWhole = hn::CopySign(whole, v);
        const auto rounded = hn::Sub(hn::Add(v, signedWhole), signedWhole);
        const auto fits = hn::And(hn::Ge(rounded, lowest), hn::Le(rounded, highest));
        hn::StoreU(hn::DemoteTo(di, hn::IfThenElseZero(fits, rounded)), di, block.pixel.data() + c);
        hn::StoreU(hn::DemoteTo(di, hn::IfThenElseZero(fits, yes)), di, block.fits.data() + c);
    }
}

// Each coordinate against the same axis of the next point in store: that
// holds for every point but the last of each ring, which MapTailBlock sets
// after. The difference is a single, as in Joined.
void JoinCoordinates(TailBlock& block, int coordinates) {
    const hn::ScalableTag<float> df;
    const hn::ScalableTag<std::int32_t> di;
    const auto ten = hn::Set(df, 10.0f);
    const int lanes = static_cast<int>(hn::Lanes(df));
    for (int c = 0; c < coordinates; c += lanes) {
        const auto here = hn::LoadU(df, block.coordinate.data() + c);
        const auto next = hn::LoadU(df, block.coordinate.data() + c + 2);
        const auto near = hn::BitCast(di, hn::VecFromMask(df, hn::Lt(hn::Abs(hn::Sub(here, next)), ten)));
        const auto fit = hn::And(hn::LoadU(di, block.fits.data() + c), hn::LoadU(di, block.fits.data() + c + 2));
        hn::StoreU(hn::And(near, fit), di, block.drawn.data() + c);
    }
}

std::int64_t TailBlockTarget() { return HWY_TARGET; }

} // namespace HWY_NAMESPACE
} // namespace rivuly
HWY_AFTER_NAMESPACE();

#if HWY_ONCE

#include <cmath>
#include <cstring>

namespace rivuly {

HWY_EXPORT(MapCoordinates);
HWY_EXPORT(JoinCoordinates);
HWY_EXPORT(TailBlockTarget);

void MapTailBlock(const TailPoint* points, int swimmers, double shift, TailBlock& block) {
    constexpr int kRing = 2 * Tail::kLength; // coordinates per swimmer
    const int coordinates = swimmers * kRing;
    static_assert(sizeof(TailPoint) == 2 * sizeof(float));
    std::memcpy(block.coordinate.data(), points, static_cast<std::size_t>(coordinates) * sizeof(float));
    HWY_DYNAMIC_DISPATCH(MapCoordinates)(block, coordinates, shift);
    HWY_DYNAMIC_DISPATCH(JoinCoordinates)(block, coordinates);
    // The last point of each ring goes on to the first.
    for (int first = 0; first < coordinates; first += kRing) {
        for (int axis = 0; axis < 2; ++axis) {
            const int last = first + kRing - 2 + axis;
            const bool near = std::fabs(block.coordinate[last] - block.coordinate[first + axis]) < 10.0f;
            block.drawn[last] = near ? block.fits[last] & block.fits[first + axis] : 0;
        }
    }
}

std::int64_t TailBlockTarget() { return HWY_DYNAMIC_DISPATCH(TailBlockTarget)(); }

} // namespace rivuly

#endif // HWY_ONCE
