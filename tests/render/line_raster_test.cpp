// The row-by-row rasteriser against the rule itself, pixel for pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <initializer_list>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "render/line_raster.h"

namespace rivuly {
namespace {

constexpr int kColumns = 97;
constexpr int kRows = 61;

struct Picture {
    std::vector<std::uint32_t> pixels = std::vector<std::uint32_t>(kColumns * kRows, 0);
    PixelRows Rows(int top = 0, int bottom = kRows - 1) { return {pixels.data(), kColumns, kColumns, top, bottom}; }
};

// Where the ends of a random segment lie.
enum class Ends { kInside, kOnTheEdges, kBeyond, kShort, kFar, kNear };

std::int32_t Coordinate(std::mt19937& random, Ends ends, int size) {
    const auto pick = [&](int from, int to) { return std::uniform_int_distribution<int>(from, to)(random); };
    switch (ends) {
    case Ends::kInside:
    case Ends::kShort:
    case Ends::kNear:
        return pick(0, size - 1);
    case Ends::kOnTheEdges:
        return pick(0, 3) < 2 ? (pick(0, 1) ? 0 : size - 1) : pick(-1, size);
    case Ends::kBeyond:
        return pick(-40, size + 40);
    case Ends::kFar:
        switch (pick(0, 3)) {
        case 0: return pick(0, 1) ? INT_MIN : INT_MAX;
        case 1: return pick(-3000000, 3000000);
        default: return pick(-40, size + 40);
        }
    }
    return 0;
}

Segment RandomSegment(std::mt19937& random, Ends ends, int width) {
    Segment s;
    s.width = width;
    s.x0 = Coordinate(random, ends, kColumns);
    s.y0 = Coordinate(random, ends, kRows);
    if (ends == Ends::kShort || ends == Ends::kNear) {
        // Near: up to a dozen pixels apart, as far as a fast swimmer's steps and further.
        std::uniform_int_distribution<int> step(ends == Ends::kShort ? -7 : -12, ends == Ends::kShort ? 7 : 12);
        s.x1 = s.x0 + step(random);
        s.y1 = s.y0 + step(random);
    } else {
        s.x1 = Coordinate(random, ends, kColumns);
        s.y1 = Coordinate(random, ends, kRows);
    }
    return s;
}

class LineRasterTest : public ::testing::TestWithParam<Ends> {};

// Many segments of every width from 1 to 11 over each other, each in its own
// colour, so that the order they cover each other in shows too.
TEST_P(LineRasterTest, DrawsTheRuleExactly) {
    std::mt19937 random(1234 + static_cast<int>(GetParam()));
    for (int width = 1; width <= 11; ++width) {
        Picture fast, plain;
        for (std::uint32_t n = 1; n <= 100; ++n) {
            const Segment s = RandomSegment(random, GetParam(), width);
            FillSegment(s, n, fast.Rows());
            FillSegmentPlain(s, n, plain.Rows());
            ASSERT_EQ(fast.pixels, plain.pixels)
                << "width " << width << " from (" << s.x0 << ", " << s.y0 << ") to (" << s.x1 << ", " << s.y1 << ")";
        }
    }
}

std::string EndsName(const ::testing::TestParamInfo<Ends>& info) {
    static const char* const names[] = {"Inside", "OnTheEdges", "Beyond", "Short", "Far", "Near"};
    return names[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Ends, LineRasterTest,
                         ::testing::Values(Ends::kInside, Ends::kOnTheEdges, Ends::kBeyond, Ends::kShort, Ends::kFar,
                                           Ends::kNear),
                         EndsName);

// Where a segment starts in a square picture, and what the failure calls it.
struct Start {
    const char* where;
    std::int32_t x, y;
};

// Every segment from each start with each width, its end up to `most`
// pixels off on each axis, drawn by the fast fill and by the rule on a
// picture `side` pixels square: the same pixels.
void ExpectEveryShortSegmentDrawsTheRule(int side, int most, std::initializer_list<Start> starts,
                                         std::initializer_list<int> widths) {
    std::vector<std::uint32_t> fast(side * side), plain(side * side);
    const PixelRows fastRows{fast.data(), side, side, 0, side - 1};
    const PixelRows plainRows{plain.data(), side, side, 0, side - 1};
    for (const Start& start : starts)
        for (const int width : widths)
            for (int ey = -most; ey <= most; ++ey)
                for (int ex = -most; ex <= most; ++ex) {
                    const Segment s{start.x, start.y, start.x + ex, start.y + ey, width};
                    std::fill(fast.begin(), fast.end(), 0);
                    std::fill(plain.begin(), plain.end(), 0);
                    FillSegment(s, 5, fastRows);
                    FillSegmentPlain(s, 5, plainRows);
                    ASSERT_EQ(fast, plain) << start.where << ", width " << width << ", end at (" << ex << ", " << ey
                                           << ") from the start";
                }
}

// Every segment short enough to be drawn from a shape worked out once, and
// the first ones too long for that, with every width up to 11: in the middle
// of a picture and cut by its corners.
TEST(LineRaster, EveryShortSegmentDrawsTheRule) {
    constexpr int kSide = 45;
    constexpr int kMost = 10; // the end this many pixels from the start on an axis, and no further
    ExpectEveryShortSegmentDrawsTheRule(
        kSide, kMost, {{"middle", kSide / 2, kSide / 2}, {"top left", 1, 0}, {"bottom right", kSide - 1, kSide - 2}},
        {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
}

// The same for the wider pens and longer steps of a larger picture's frames,
// whose shapes are made as they are first asked for: every width up to 32
// and the first beyond, every end up to 16 pixels off and the first beyond,
// in the middle and cut by a corner.
TEST(LineRaster, EveryShortWideSegmentDrawsTheRule) {
    constexpr int kSide = 69;
    constexpr int kMost = 17;
    ExpectEveryShortSegmentDrawsTheRule(kSide, kMost,
                                        {{"middle", kSide / 2, kSide / 2}, {"bottom right", kSide - 2, kSide - 1}},
                                        {1, 5, 12, 15, 16, 17, 24, 31, 32, 33});
}

// A fill writes exactly the rows it is given, whatever rows the segment spans.
TEST(LineRaster, AFillWritesTheRowsItIsGivenOnly) {
    std::mt19937 random(99);
    for (int n = 0; n < 400; ++n) {
        const Segment s = RandomSegment(random, n % 2 ? Ends::kBeyond : Ends::kShort, 1 + n % 11);
        Picture whole, inParts;
        FillSegment(s, 7, whole.Rows());
        for (int top = 0; top < kRows;) {
            const int bottom = std::min(kRows - 1, top + std::uniform_int_distribution<int>(0, 6)(random));
            FillSegment(s, 7, inParts.Rows(top, bottom));
            top = bottom + 1;
        }
        ASSERT_EQ(inParts.pixels, whole.pixels) << "segment " << n;
    }
}

struct Case {
    const char* name;
    Segment segment;
    std::int64_t px, py;
    bool covered;
};

// The rule at its edges: round ends, the half-pixel centre of even widths,
// ties of a plain line going down or right.
TEST(LineRaster, Covers) {
    const Case cases[] = {
        {"a dot of width 1 is its pixel", {5, 5, 5, 5, 1}, 5, 5, true},
        {"a dot of width 1 is no more", {5, 5, 5, 5, 1}, 6, 5, false},
        {"width 3 reaches 1.5 along an axis", {5, 5, 5, 5, 3}, 6, 5, true},
        {"width 3 takes the corner pixels", {5, 5, 5, 5, 3}, 6, 6, true},
        {"width 5 leaves its corners", {5, 5, 5, 5, 5}, 7, 7, false},
        {"width 2 centres on the top-left corner", {5, 5, 5, 5, 2}, 4, 4, true},
        {"width 2 leaves the pixel below right", {5, 5, 5, 5, 2}, 6, 5, false},
        {"round end beyond the end point", {10, 10, 20, 10, 9}, 24, 10, true},
        {"and no further", {10, 10, 20, 10, 9}, 25, 10, false},
        {"round end, not square", {10, 10, 20, 10, 9}, 24, 13, false},
        {"strip side at 4 of width 9", {10, 10, 20, 10, 9}, 15, 14, true},
        {"strip side, not at 5", {10, 10, 20, 10, 9}, 15, 15, false},
        {"a tie of a plain line goes down", {0, 0, 2, 1, 1}, 1, 1, true},
        {"not up", {0, 0, 2, 1, 1}, 1, 0, false},
        {"a tie of a steep line goes right", {0, 0, 1, 2, 1}, 1, 1, true},
        {"both ends of a plain line", {0, 0, 7, 3, 1}, 7, 3, true},
        {"nothing past the end", {0, 0, 7, 3, 1}, 8, 3, false},
        {"far ends: the line across the middle", {INT_MIN, 0, INT_MAX, 0, 5}, 300, 2, true},
        {"far ends: not beside it", {INT_MIN, 0, INT_MAX, 0, 5}, 300, 3, false},
    };
    for (const Case& c : cases) EXPECT_EQ(Covers(c.segment, c.px, c.py), c.covered) << c.name;
}

} // namespace
} // namespace rivuly
