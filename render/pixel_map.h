#pragma once

#include <cstdint>
#include <optional>

#include "model/swarm.h"
#include "render/picture_size.h"

namespace rivuly {

// Pixels per world unit on each axis of the window's picture.
inline constexpr double kPixelsAcross = 6.22;
inline constexpr double kPixelsDown = 6.15;

struct Pixel {
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator==(Pixel, Pixel) = default;
};

// The map from the world to a picture's pixels: the window's 621 x 621
// picture grown (or shrunk) by `scale` and placed with its top-left corner
// at (`left`, `top`). Everything the window draws in its pixels scales
// alike, so a larger picture shows the same shapes at its own pixels:
//
// - a tail point: x * (6.22 * scale) + (left + shift * scale), and y *
//   (6.15 * scale) + (top + shift * scale), in double, each operation
//   rounded to double, then to the nearest integer with ties to even;
//   `shift` is 1 in the shadow pass, 0 otherwise, so the shadow's offset
//   of one window pixel grows with the rest and is rounded with the point;
// - a pen width w: max(1, w * scale rounded to the nearest, ties to even).
//
// The default map is the window's: scale 1 at (0, 0), where 6.22 * 1 is
// 6.22, 0 + shift * 1 is shift and a width is itself, so its pixels are
// the window's bit for bit.
struct PixelMap {
    double scale = 1;
    int left = 0;
    int top = 0;

    // The window's picture as a square on the shorter side of a picture of
    // `size`, centred on the longer one.
    static PixelMap For(PictureSize size);

    double Across() const { return kPixelsAcross * scale; }
    double Down() const { return kPixelsDown * scale; }
    double OffsetX(int shift) const { return left + shift * scale; }
    double OffsetY(int shift) const { return top + shift * scale; }
    int Width(int width) const;

    friend bool operator==(const PixelMap&, const PixelMap&) = default;
};

// The pixel of a tail point by the window's map, with `shift` added to both
// axes before rounding (1 for the shadow, 0 otherwise): world x * 6.22 +
// shift and world y * 6.15 + shift in double, each operation rounded to
// double, then to the nearest integer with ties to even. Empty where an axis
// does not fit a signed 32-bit integer (a point more than about 3.4e8 world
// units out, or not finite).
std::optional<Pixel> ToPixel(TailPoint point, int shift);
// The same by any map.
std::optional<Pixel> ToPixel(TailPoint point, int shift, const PixelMap& map);

} // namespace rivuly
