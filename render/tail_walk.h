#pragma once

#include <algorithm>
#include <cstdint>

#include "model/swarm.h"
#include "render/pixel_map.h"
#include "render/surface.h"
#include "render/tail_block.h"

namespace rivuly {

// The three passes of a frame, in the order they are drawn: the black
// shadow (3D look only), the coloured tails, the black centre line (3D look
// only).
enum class TailPass { kShadow, kMain, kCentreLine };

// The pen width set after segment k of a tail, whether or not it was drawn.
constexpr int WidthAfter(TailPass pass, int k) { return pass == TailPass::kCentreLine ? (13 - k) / 3 : 11 - k; }

// The width a pass leaves the pen at: the one after its last swimmer's last segment.
constexpr int WidthLeftBy(TailPass pass) { return WidthAfter(pass, Tail::kLength); }

// One pass of Draw over swimmers first .. end - 1, as operations on
// `target`: anything with the Surface's pen and line calls (Surface itself,
// or a surface's own recorder, whose calls the compiler can see). Points and
// pen widths go by `map` (pixel_map.h).
//
// Segment k of a tail, k = 2 to 10, runs from point k - 1 (the newer) to
// point k, counting the newest point as 1; the model counts ages from 0.
// Every tail point is mapped once per pass, a block of swimmers at a time,
// in vectors (tail_block.cpp), and the pixels are kept in a local block,
// which the target's calls cannot reach.
template <TailPass pass, class Target>
void WalkTails(const Swarm& swarm, int first, int end, const PixelMap& map, DeviceContext dc, Target& target) {
    constexpr int kPoints = Tail::kLength;
    constexpr std::uint32_t kBlack = 0;
    const BlockMap blockMap = BlockMapOf(map, pass == TailPass::kShadow ? 1 : 0);
    const int headWidth = map.Width(3);
    int widthAfter[kPoints + 1] = {};
    for (int k = 2; k <= kPoints; ++k) widthAfter[k] = map.Width(WidthAfter(pass, k));
    const auto swimmers = swarm.Swimmers();
    const Tail& tail = swarm.Tail();
    TailBlock block;
    for (int from = first; from < end; from += TailBlock::kSwimmers) {
        const int to = std::min(end, from + TailBlock::kSwimmers);
        MapTailBlock(tail, from, to - from, blockMap, block);
        for (int i = from; i < to; ++i) {
            if constexpr (pass == TailPass::kMain) {
                target.SetPenWidth(headWidth);
                target.SetPenColor(swimmers[static_cast<std::size_t>(i)].color);
            } else {
                target.SetPenColor(kBlack);
            }
            // Point 1, the newest, is age 0.
            const int base = (i - from) * 2 * kPoints;
            const std::int32_t* pixel = block.pixel.data() + base;
            const std::int32_t* drawn = block.drawn.data() + base;
            for (int k = 2; k <= kPoints; ++k) {
                const int p = 2 * (k - 2);
                const int q = 2 * (k - 1);
                if (drawn[p] & drawn[p + 1]) {
                    target.MoveTo(dc, pixel[p], pixel[p + 1]);
                    target.LineTo(dc, pixel[q], pixel[q + 1]);
                }
                target.SetPenWidth(widthAfter[k]);
            }
        }
    }
}

// The same with the pass chosen at run time.
template <class Target>
void WalkTails(TailPass pass, const Swarm& swarm, int first, int end, const PixelMap& map, DeviceContext dc,
               Target& target) {
    switch (pass) {
    case TailPass::kShadow: WalkTails<TailPass::kShadow>(swarm, first, end, map, dc, target); break;
    case TailPass::kMain: WalkTails<TailPass::kMain>(swarm, first, end, map, dc, target); break;
    case TailPass::kCentreLine: WalkTails<TailPass::kCentreLine>(swarm, first, end, map, dc, target); break;
    }
}

} // namespace rivuly
