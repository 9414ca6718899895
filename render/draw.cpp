#include "render/draw.h"

#include <cmath>

namespace rivuly {
namespace {

constexpr std::uint32_t kBlack = 0;

enum class Pass { kShadow, kMain, kCentreLine };

std::optional<std::int32_t> RoundToPixel(double value) {
    // nearbyint in the default rounding mode: nearest, ties to even.
    const double rounded = std::nearbyint(value);
    if (!(rounded >= -2147483648.0 && rounded <= 2147483647.0)) return std::nullopt;
    return static_cast<std::int32_t>(rounded);
}

// Tail points 10 or more apart on either axis belong to a jump, such as a wrap
// from one wall to the opposite one, not to a stretch of swimming.
bool Joined(TailPoint p, TailPoint q) {
    // The differences are singles, like every real of the swarm: a difference
    // just under 10 may round up to 10 and part the points.
    const float dx = std::fabs(p.x - q.x);
    const float dy = std::fabs(p.y - q.y);
    return dx < 10.0f && dy < 10.0f;
}

// The width of the next segment, set after segment k whether or not it was drawn.
int WidthAfter(Pass pass, int k) {
    return pass == Pass::kCentreLine ? (13 - k) / 3 : 11 - k;
}

void DrawSegment(TailPoint start, TailPoint end, int shift, DeviceContext dc, Surface& surface) {
    if (!Joined(start, end)) return;
    const std::optional<Pixel> from = ToPixel(start, shift);
    const std::optional<Pixel> to = ToPixel(end, shift);
    // A segment with an end beyond the 32-bit pixel range is left out, like a jump.
    if (!from || !to) return;
    surface.MoveTo(dc, from->x, from->y);
    surface.LineTo(dc, to->x, to->y);
}

// Segment k of a tail, k = 2 to 10, runs from point k - 1 (the newer) to point
// k, counting the newest point as 1; the model counts ages from 0.
void DrawTails(const Swarm& swarm, Pass pass, DeviceContext dc, Surface& surface) {
    const int shift = pass == Pass::kShadow ? 1 : 0;
    const auto swimmers = swarm.Swimmers();
    const rivuly::Tail& tail = swarm.Tail();
    for (int i = 0; i < swarm.Count(); ++i) {
        if (pass == Pass::kMain) {
            surface.SetPenWidth(3);
            surface.SetPenColor(swimmers[static_cast<std::size_t>(i)].color);
        } else {
            surface.SetPenColor(kBlack);
        }
        for (int k = 2; k <= rivuly::Tail::kLength; ++k) {
            DrawSegment(tail.At(k - 2, i), tail.At(k - 1, i), shift, dc, surface);
            surface.SetPenWidth(WidthAfter(pass, k));
        }
    }
}

} // namespace

std::optional<Pixel> ToPixel(TailPoint point, int shift) {
    const auto x = RoundToPixel(static_cast<double>(point.x) * kPixelsAcross + shift);
    const auto y = RoundToPixel(static_cast<double>(point.y) * kPixelsDown + shift);
    if (!x || !y) return std::nullopt;
    return Pixel{*x, *y};
}

void Draw(const Swarm& swarm, bool threeD, Surface& surface) {
    surface.Clear();
    const DeviceContext dc = surface.GetDeviceContext();
    if (threeD) DrawTails(swarm, Pass::kShadow, dc, surface);
    DrawTails(swarm, Pass::kMain, dc, surface);
    if (threeD) DrawTails(swarm, Pass::kCentreLine, dc, surface);
}

} // namespace rivuly
