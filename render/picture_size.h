#pragma once

#include <cstdint>

namespace rivuly {

// A picture's size in pixels: `width` columns by `height` rows.
/* width >= 1, height >= 1 */
struct PictureSize {
    int width = 0;
    int height = 0;
    friend bool operator==(PictureSize, PictureSize) = default;
};

// What the window shows: a picture of 621 x 621 pixels, pale green (the
// pixel 0xffRRGGBB) where the photograph does not reach.
inline constexpr PictureSize kWindowPicture{621, 621};
inline constexpr std::uint32_t kPaleGreen = 0xffc0ffc0;

} // namespace rivuly
