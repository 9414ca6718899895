// The pixel of a tail point, one point at a time: the plain walk's mapping
// (DrawPlain), which Draw's vectors (tail_block.cpp) are held to.
#include "render/pixel_map.h"

#include <algorithm>
#include <cmath>

namespace rivuly {
namespace {

// The nearest whole number, a tie going to the even one: nearbyint in the
// default rounding mode, whatever mode is in force, and without the library
// call, which the plain walk would make for every point. Below 2^52 in magnitude, adding 2^52 and taking it
// away again rounds to a whole number, ties to even; from 2^52 on every
// double is whole. (A value in (-0.5, 0) gives +0 where nearbyint gives -0:
// the same pixel.)
double Nearest(double value) {
    constexpr double kWhole = 4503599627370496.0; // 2^52
    if (!(std::fabs(value) < kWhole)) return value; // whole already, or not a number
    return value >= 0 ? (value + kWhole) - kWhole : (value - kWhole) + kWhole;
}

} // namespace

PixelMap PixelMap::For(PictureSize size) {
    const int side = std::min(size.width, size.height);
    return {static_cast<double>(side) / kWindowPicture.width, (size.width - side) / 2, (size.height - side) / 2};
}

int PixelMap::Width(int width) const {
    // No pen of the frame is wider than a few dozen pixels; the bound only
    // keeps an absurd scale's width within an int.
    return static_cast<int>(std::clamp(Nearest(width * scale), 1.0, 1e6));
}

std::optional<Pixel> ToPixel(TailPoint point, int shift, const PixelMap& map) {
    const double x = Nearest(static_cast<double>(point.x) * map.Across() + map.OffsetX(shift));
    const double y = Nearest(static_cast<double>(point.y) * map.Down() + map.OffsetY(shift));
    if (!(x >= -2147483648.0 && x <= 2147483647.0 && y >= -2147483648.0 && y <= 2147483647.0)) return std::nullopt;
    return Pixel{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)};
}

std::optional<Pixel> ToPixel(TailPoint point, int shift) { return ToPixel(point, shift, PixelMap{}); }

} // namespace rivuly
