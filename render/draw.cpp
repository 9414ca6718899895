#include "render/draw.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "render/tail_walk.h"

namespace rivuly {
namespace {

constexpr std::uint32_t kBlack = 0;

using Pass = TailPass;

// Tail points 10 or more apart on either axis belong to a jump, such as a wrap
// from one wall to the opposite one, not to a stretch of swimming.
bool Joined(TailPoint p, TailPoint q) {
    // The differences are singles, like every real of the swarm: a difference
    // just under 10 may round up to 10 and part the points.
    const float dx = std::fabs(p.x - q.x);
    const float dy = std::fabs(p.y - q.y);
    return dx < 10.0f && dy < 10.0f;
}

void DrawSegment(TailPoint start, TailPoint end, int shift, const PixelMap& map, DeviceContext dc,
                 Surface& surface) {
    if (!Joined(start, end)) return;
    // A segment with an end beyond the 32-bit pixel range is left out, like a jump.
    const std::optional<Pixel> from = ToPixel(start, shift, map);
    const std::optional<Pixel> to = ToPixel(end, shift, map);
    if (!from || !to) return;
    surface.MoveTo(dc, from->x, from->y);
    surface.LineTo(dc, to->x, to->y);
}

// Segment k of a tail, k = 2 to 10, runs from point k - 1 (the newer) to point
// k, counting the newest point as 1; the model counts ages from 0.
void DrawTailsPlain(const Swarm& swarm, Pass pass, const PixelMap& map, DeviceContext dc, Surface& surface) {
    const int shift = pass == Pass::kShadow ? 1 : 0;
    const auto swimmers = swarm.Swimmers();
    const rivuly::Tail& tail = swarm.Tail();
    for (int i = 0; i < swarm.Count(); ++i) {
        if (pass == Pass::kMain) {
            surface.SetPenWidth(map.Width(3));
            surface.SetPenColor(swimmers[static_cast<std::size_t>(i)].color);
        } else {
            surface.SetPenColor(kBlack);
        }
        for (int k = 2; k <= rivuly::Tail::kLength; ++k) {
            DrawSegment(tail.At(k - 2, i), tail.At(k - 1, i), shift, map, dc, surface);
            surface.SetPenWidth(map.Width(WidthAfter(pass, k)));
        }
    }
}

} // namespace

void Draw(const Swarm& swarm, bool threeD, Surface& surface, const PixelMap& map) {
    surface.Clear();
    const DeviceContext dc = surface.GetDeviceContext();
    const int count = swarm.Count();
    if (threeD) WalkTails<Pass::kShadow>(swarm, 0, count, map, dc, surface);
    WalkTails<Pass::kMain>(swarm, 0, count, map, dc, surface);
    if (threeD) WalkTails<Pass::kCentreLine>(swarm, 0, count, map, dc, surface);
}

void DrawPlain(const Swarm& swarm, bool threeD, Surface& surface, const PixelMap& map) {
    surface.Clear();
    const DeviceContext dc = surface.GetDeviceContext();
    if (threeD) DrawTailsPlain(swarm, Pass::kShadow, map, dc, surface);
    DrawTailsPlain(swarm, Pass::kMain, map, dc, surface);
    if (threeD) DrawTailsPlain(swarm, Pass::kCentreLine, map, dc, surface);
}

} // namespace rivuly
