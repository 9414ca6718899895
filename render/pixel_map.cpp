// The pixel of a tail point, one point at a time: the plain walk's mapping
// (DrawPlain), which Draw's vectors (tail_block.cpp) are held to.
#include "render/pixel_map.h"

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

std::optional<Pixel> ToPixel(TailPoint point, int shift) {
    const double x = Nearest(static_cast<double>(point.x) * kPixelsAcross + shift);
    const double y = Nearest(static_cast<double>(point.y) * kPixelsDown + shift);
    if (!(x >= -2147483648.0 && x <= 2147483647.0 && y >= -2147483648.0 && y <= 2147483647.0)) return std::nullopt;
    return Pixel{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)};
}

} // namespace rivuly
