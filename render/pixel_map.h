#pragma once

#include <cstdint>
#include <optional>

#include "model/swarm.h"

namespace rivuly {

// Pixels per world unit on each axis of the picture surface.
inline constexpr double kPixelsAcross = 6.22;
inline constexpr double kPixelsDown = 6.15;

struct Pixel {
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator==(Pixel, Pixel) = default;
};

// The pixel of a tail point, with `shift` added to both axes before rounding
// (1 for the shadow, 0 otherwise): world x * 6.22 + shift and world y * 6.15 +
// shift in double, each operation rounded to double, then to the nearest
// integer with ties to even. Empty where an axis does not fit a signed 32-bit
// integer (a point more than about 3.4e8 world units out, or not finite).
std::optional<Pixel> ToPixel(TailPoint point, int shift);

} // namespace rivuly
