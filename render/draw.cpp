#include "render/draw.h"

#include <cmath>
#include <cstdint>

#include "render/tail_walk.h"

namespace rivuly {
namespace {

constexpr std::uint32_t kBlack = 0;

using Pass = TailPass;

// The nearest whole number, a tie going to the even one: nearbyint in the
// default rounding mode, without the library call, which costs a frame more
// than the rest of Draw. Below 2^52 in magnitude, adding 2^52 and taking it
// away again rounds to a whole number, ties to even; from 2^52 on every
// double is whole. (A value in (-0.5, 0) gives +0 where nearbyint gives -0:
// the same pixel.)
double Nearest(double value) {
    constexpr double kWhole = 4503599627370496.0; // 2^52
    if (!(std::fabs(value) < kWhole)) return value; // whole already, or not a number
    return value >= 0 ? (value + kWhole) - kWhole : (value - kWhole) + kWhole;
}

// The pixel of a point, as ToPixel gives it; false where an axis does not
// fit. Draw's own road: no optional to build and take apart per point.
bool PixelOf(TailPoint point, int shift, Pixel& pixel) {
    const double x = Nearest(static_cast<double>(point.x) * kPixelsAcross + shift);
    const double y = Nearest(static_cast<double>(point.y) * kPixelsDown + shift);
    if (!(x >= -2147483648.0 && x <= 2147483647.0 && y >= -2147483648.0 && y <= 2147483647.0)) return false;
    pixel = {static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)};
    return true;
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

void DrawSegment(TailPoint start, TailPoint end, int shift, DeviceContext dc, Surface& surface) {
    if (!Joined(start, end)) return;
    Pixel from, to;
    // A segment with an end beyond the 32-bit pixel range is left out, like a jump.
    if (!PixelOf(start, shift, from) || !PixelOf(end, shift, to)) return;
    surface.MoveTo(dc, from.x, from.y);
    surface.LineTo(dc, to.x, to.y);
}

// Segment k of a tail, k = 2 to 10, runs from point k - 1 (the newer) to point
// k, counting the newest point as 1; the model counts ages from 0.
void DrawTailsPlain(const Swarm& swarm, Pass pass, DeviceContext dc, Surface& surface) {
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
    Pixel pixel;
    if (!PixelOf(point, shift, pixel)) return std::nullopt;
    return pixel;
}

void Draw(const Swarm& swarm, bool threeD, Surface& surface) {
    if (surface.DrawTails(swarm, threeD)) return;
    surface.Clear();
    const DeviceContext dc = surface.GetDeviceContext();
    const int count = swarm.Count();
    if (threeD) WalkTails<Pass::kShadow>(swarm, 0, count, dc, surface);
    WalkTails<Pass::kMain>(swarm, 0, count, dc, surface);
    if (threeD) WalkTails<Pass::kCentreLine>(swarm, 0, count, dc, surface);
}

void DrawPlain(const Swarm& swarm, bool threeD, Surface& surface) {
    surface.Clear();
    const DeviceContext dc = surface.GetDeviceContext();
    if (threeD) DrawTailsPlain(swarm, Pass::kShadow, dc, surface);
    DrawTailsPlain(swarm, Pass::kMain, dc, surface);
    if (threeD) DrawTailsPlain(swarm, Pass::kCentreLine, dc, surface);
}

} // namespace rivuly
