#pragma once

#include <cstdint>

namespace rivuly {

// One line as the pen draws it: from pixel (x0, y0) to pixel (x1, y1), the
// pen `width` pixels wide.
struct Segment {
    std::int32_t x0 = 0;
    std::int32_t y0 = 0;
    std::int32_t x1 = 0;
    std::int32_t y1 = 0;
    std::int32_t width = 1;
};

// The rows of a picture of 32-bit pixels that one call may write: rows `top`
// to `bottom` of a picture `columns` pixels wide, row y starting at
// `pixels + y * stride`.
struct PixelRows {
    std::uint32_t* pixels = nullptr;
    std::int64_t stride = 0; // pixels from one row to the next
    int columns = 0;
    int top = 0;
    int bottom = -1;
};

// Whether the segment covers pixel (px, py), the pixel's centre being the
// point (px, py). This is the rule itself, worked out exactly in integers:
//
// - Width 1 or less: a plain line. Along its major axis (across when
//   |x1 - x0| >= |y1 - y0|, else down) the line covers one pixel at every
//   step a from the start's to the end's, both ends included: the pixel
//   whose minor coordinate is nearest to the line there, b = floor(b0 +
//   (a - a0) * db / da + 1/2), so a tie goes down or right. A line of zero
//   length covers its one pixel.
// - Width w of 2 or more: the pen's disc of diameter w swept from P to Q, a
//   strip with a round end at each point. A pixel is covered when its centre
//   lies within w/2 of the segment. An odd width centres the disc on the
//   pixels of the ends, an even one on their top-left corners (half a pixel
//   up and left), so that a width of w covers w rows of a level line and w
//   columns of an upright one. No pixel centre ever lies exactly w/2 from
//   the segment, so the rule has no ties.
bool Covers(const Segment& segment, std::int64_t px, std::int64_t py);

// Sets every pixel of `rows` that the segment covers to `color`, row by row:
// for each row the run of pixels it covers is worked out at once (or read
// from a table of the short segments' shapes) and filled. The same pixels as
// FillSegmentPlain, for any segment (line_raster_fast.cpp).
void FillSegment(const Segment& segment, std::uint32_t color, const PixelRows& rows);

// The same by the rule alone: every pixel of `rows` is asked Covers. The
// reference that FillSegment is tested against; far too slow for frames.
void FillSegmentPlain(const Segment& segment, std::uint32_t color, const PixelRows& rows);

} // namespace rivuly
