// The pixels of a block of tails in vectors, for Draw's fast walk. Highway
// compiles the code outside HWY_ONCE once per instruction set, by including
// this file again for each.

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "render/tail_block.cpp"
#include "hwy/foreach_target.h" // IWYU pragma: keep

#include "hwy/highway.h"
#include "render/pixel_map.h"
#include "render/tail_block.h"

HWY_BEFORE_NAMESPACE();
namespace rivuly {
namespace HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

// Every coordinate to its pixel, as ToPixel maps it: widened to double, times
// the factor of its axis, plus the offset of its axis, then to the nearest
// whole number with ties to even. Where the pixel does not fit, the value
// stored is never used; it is kept within the range only so that the
// conversion is defined.
void MapCoordinates(TailBlock& block, int coordinates, const BlockMap& map) {
    using D = hn::ScalableTag<double>;
    const D d;
    const hn::Rebind<float, D> df;
    const hn::Rebind<std::int32_t, D> di;
    // x and y alternate, and every vector of two lanes or more starts on an x.
    HWY_ALIGN double factor[hn::MaxLanes(D())];
    HWY_ALIGN double offset[hn::MaxLanes(D())];
    for (std::size_t lane = 0; lane < hn::MaxLanes(D()); ++lane) {
        factor[lane] = lane % 2 ? map.down : map.across;
        offset[lane] = lane % 2 ? map.offsetY : map.offsetX;
    }
    const auto factors = hn::Load(d, factor);
    const auto offsets = hn::Load(d, offset);
    const auto limit = hn::Set(d, 2147483648.0);
    const int lanes = static_cast<int>(hn::Lanes(d));
    for (int c = 0; c < coordinates; c += lanes) {
        const auto times = lanes > 1 ? factors : hn::Set(d, c % 2 ? map.down : map.across);
        const auto plus = lanes > 1 ? offsets : hn::Set(d, c % 2 ? map.offsetY : map.offsetX);
        const auto v = hn::Add(hn::Mul(hn::PromoteTo(d, hn::LoadU(df, block.coordinate.data() + c)), times), plus);
        const auto rounded = hn::Round(v);
        const auto kept = hn::IfThenElseZero(hn::Le(hn::Abs(rounded), limit), rounded);
        hn::StoreU(hn::DemoteTo(di, kept), di, block.pixel.data() + c);
    }
}

// Each coordinate against the same axis of the next older point. The
// difference is a single, as in Joined.
void JoinCoordinates(TailBlock& block, int coordinates, const FittingRange& range) {
    const hn::ScalableTag<float> df;
    const hn::ScalableTag<std::int32_t> di;
    HWY_ALIGN float low[hn::MaxLanes(df)];
    HWY_ALIGN float high[hn::MaxLanes(df)];
    for (std::size_t lane = 0; lane < hn::MaxLanes(df); ++lane) {
        low[lane] = lane % 2 ? range.lowestY : range.lowestX;
        high[lane] = lane % 2 ? range.highestY : range.highestX;
    }
    const auto lows = hn::Load(df, low);
    const auto highs = hn::Load(df, high);
    const auto ten = hn::Set(df, 10.0f);
    const int lanes = static_cast<int>(hn::Lanes(df));
    for (int c = 0; c < coordinates; c += lanes) {
        const auto lowest = lanes > 1 ? lows : hn::Set(df, c % 2 ? range.lowestY : range.lowestX);
        const auto highest = lanes > 1 ? highs : hn::Set(df, c % 2 ? range.highestY : range.highestX);
        const auto here = hn::LoadU(df, block.coordinate.data() + c);
        const auto next = hn::LoadU(df, block.coordinate.data() + c + 2);
        const auto fit = hn::And(hn::And(hn::Ge(here, lowest), hn::Le(here, highest)),
                                 hn::And(hn::Ge(next, lowest), hn::Le(next, highest)));
        const auto drawn = hn::And(hn::Lt(hn::Abs(hn::Sub(here, next)), ten), fit);
        hn::StoreU(hn::BitCast(di, hn::VecFromMask(df, drawn)), di, block.drawn.data() + c);
    }
}

std::int64_t TailBlockTarget() { return HWY_TARGET; }

} // namespace HWY_NAMESPACE
} // namespace rivuly
HWY_AFTER_NAMESPACE();

#if HWY_ONCE

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

namespace rivuly {

HWY_EXPORT(MapCoordinates);
HWY_EXPORT(JoinCoordinates);
HWY_EXPORT(TailBlockTarget);

FittingRange FittingRangeOf(const PixelMap& map, int shift) {
    const auto fits = [&map, shift](float v, int axis) {
        return ToPixel(axis == 0 ? TailPoint{v, 0} : TailPoint{0, v}, shift, map).has_value();
    };
    // From a first guess, out to the first single that does not fit, then
    // back in to the last one that does.
    const auto edge = [&fits](double guess, float outwards, int axis) {
        float v = static_cast<float>(guess);
        while (fits(v, axis)) v = std::nextafter(v, outwards);
        while (!fits(v, axis)) v = std::nextafter(v, -outwards);
        return v;
    };
    constexpr float kInf = std::numeric_limits<float>::infinity();
    constexpr double kLeast = -2147483648.0;
    constexpr double kMost = 2147483647.0;
    return {edge((kLeast - map.OffsetX(shift)) / map.Across(), -kInf, 0),
            edge((kMost - map.OffsetX(shift)) / map.Across(), kInf, 0),
            edge((kLeast - map.OffsetY(shift)) / map.Down(), -kInf, 1),
            edge((kMost - map.OffsetY(shift)) / map.Down(), kInf, 1)};
}

namespace {

BlockMap MakeBlockMap(const PixelMap& map, int shift) {
    return {map.Across(), map.Down(), map.OffsetX(shift), map.OffsetY(shift), FittingRangeOf(map, shift)};
}

} // namespace

BlockMap BlockMapOf(const PixelMap& map, int shift) {
    // The window's two, worked out once: its frame asks for them every pass.
    static const BlockMap kWindow[2] = {MakeBlockMap(PixelMap{}, 0), MakeBlockMap(PixelMap{}, 1)};
    if (map == PixelMap{} && (shift == 0 || shift == 1)) return kWindow[shift];
    return MakeBlockMap(map, shift);
}

namespace {

constexpr int kPoints = Tail::kLength;

// Copies the rings of `swimmers` swimmers from `rings` to `out` by age, for a
// ring whose newest point is at index kHead: two stretches each, of sizes
// the compiler knows.
template <int kHead>
void CopyByAge(const TailPoint* rings, int swimmers, float* out) {
    static_assert(sizeof(TailPoint) == 2 * sizeof(float));
    for (int j = 0; j < swimmers; ++j, rings += kPoints, out += 2 * kPoints) {
        std::memcpy(out, rings + kHead, (kPoints - kHead) * sizeof(TailPoint));
        std::memcpy(out + 2 * (kPoints - kHead), rings, kHead * sizeof(TailPoint));
    }
}

template <std::size_t... kHeads>
constexpr auto CopiesByAge(std::index_sequence<kHeads...>) {
    return std::array{&CopyByAge<static_cast<int>(kHeads)>...};
}

constexpr auto kCopyByAge = CopiesByAge(std::make_index_sequence<kPoints>());

} // namespace

void MapTailBlock(const Tail& tail, int first, int swimmers, const BlockMap& map, TailBlock& block) {
    kCopyByAge[static_cast<std::size_t>(tail.Head())](tail.Ring(first).data(), swimmers, block.coordinate.data());
    const int coordinates = 2 * kPoints * swimmers;
    HWY_DYNAMIC_DISPATCH(MapCoordinates)(block, coordinates, map);
    HWY_DYNAMIC_DISPATCH(JoinCoordinates)(block, coordinates, map.range);
}

std::int64_t TailBlockTarget() { return HWY_DYNAMIC_DISPATCH(TailBlockTarget)(); }

} // namespace rivuly

#endif // HWY_ONCE
