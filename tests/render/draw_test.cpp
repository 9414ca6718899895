#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "hwy/tests/hwy_gtest.h"
#include "model/swarm.h"
#include "render/draw.h"
#include "render/recording_surface.h"
#include "render/tail_block.h"

namespace {

using rivuly::Draw;
using rivuly::Operation;
using rivuly::Pixel;
using rivuly::RecordedLine;
using rivuly::RecordingSurface;
using rivuly::Swarm;
using rivuly::TailPoint;
using rivuly::ToPixel;

using Kind = Operation::Kind;
using Widths = std::vector<int>;

// Swimmers whose ten tail points lie close together, so every segment is
// drawn; no pixel coordinate lies halfway between two integers.
Swarm Still(const std::string& count) {
    Swarm swarm;
    EXPECT_EQ(swarm.Rebuild(count), rivuly::CountReading::kAccepted);
    for (int i = 0; i < swarm.Count(); ++i)
        for (int age = 0; age < rivuly::Tail::kLength; ++age)
            swarm.Tail().At(age, i) = {10.1f + 20 * i + 0.7f * age, 20.1f + 0.4f * age};
    return swarm;
}

// Swimmer i's tail: points of ages below `age` at p, the older ones at q, so
// that the only segment joining p to q is segment age + 1.
void SetTail(Swarm& swarm, int i, int age, TailPoint p, TailPoint q) {
    for (int a = 0; a < rivuly::Tail::kLength; ++a) swarm.Tail().At(a, i) = a < age ? p : q;
}

Widths LineWidths(const std::vector<RecordedLine>& lines) {
    Widths widths;
    for (const RecordedLine& line : lines) widths.push_back(line.width);
    return widths;
}

Widths Concat(std::initializer_list<Widths> parts) {
    Widths all;
    for (const Widths& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

int CountKind(const RecordingSurface& surface, Kind kind) {
    int n = 0;
    for (const Operation& op : surface.Operations()) n += op.kind == kind;
    return n;
}

const Widths kMain = {3, 9, 8, 7, 6, 5, 4, 3, 2};
const Widths kShadowTail = {9, 8, 7, 6, 5, 4, 3, 2}; // after the head segment
const Widths kCentre = {1, 3, 3, 3, 2, 2, 2, 1, 1};

// --- Pixel mapping ---------------------------------------------------------

struct PixelCase {
    const char* name;
    TailPoint point;
    int shift;
    std::optional<Pixel> pixel;
};

// Rows print as their name in test listings.
void PrintTo(const PixelCase& c, std::ostream* out) { *out << c.name; }

class PixelTest : public testing::TestWithParam<PixelCase> {};

TEST_P(PixelTest, MapsInDoubleAndRoundsHalfToEven) {
    const PixelCase& c = GetParam();
    EXPECT_EQ(ToPixel(c.point, c.shift), c.pixel);
}

constexpr float kInf = std::numeric_limits<float>::infinity();

// The pixel by the library's nearbyint, as the mapping is written.
std::optional<Pixel> LibraryPixel(TailPoint point, int shift) {
    const double x = std::nearbyint(static_cast<double>(point.x) * 6.22 + shift);
    const double y = std::nearbyint(static_cast<double>(point.y) * 6.15 + shift);
    if (!(x >= -2147483648.0 && x <= 2147483647.0 && y >= -2147483648.0 && y <= 2147483647.0)) return std::nullopt;
    return Pixel{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)};
}

// Random singles of every size, halves and their neighbours among them,
// map to the same pixels as by nearbyint.
TEST(PixelRounding, RoundsAsTheLibraryDoes) {
    std::mt19937 random(7);
    std::uniform_int_distribution<std::uint32_t> bits;
    std::uniform_int_distribution<int> halves(-2000, 2000);
    for (int n = 0; n < 400000; ++n) {
        float x = std::bit_cast<float>(bits(random));
        float y = n % 2 ? std::bit_cast<float>(bits(random)) : halves(random) / 6.15f;
        if (n % 3 == 0) x = std::nextafter(halves(random) * 0.5f / 6.22f, n % 4 ? kInf : -kInf);
        for (const int shift : {0, 1}) {
            ASSERT_EQ(ToPixel({x, y}, shift), LibraryPixel({x, y}, shift)) << x << " " << y << " " << shift;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Points, PixelTest, testing::Values(
    // 50 * 6.15 rounds to 307.5 exactly: ties go to the even 308, and 308.5
    // to 308 again (a wider intermediate would give 309).
    PixelCase{"HomeRow", {30, 50}, 0, Pixel{187, 308}},
    PixelCase{"HomeRowShadow", {30, 50}, 1, Pixel{188, 308}},
    // 75 * 6.22 is 466.5: 466, and 467.5 in the shadow: 468.
    PixelCase{"SeventyFive", {75, 0}, 0, Pixel{466, 0}},
    PixelCase{"SeventyFiveShadow", {75, 0}, 1, Pixel{468, 1}},
    // 25 * 6.22 rounds to 155.5 exactly: 156 (a wider format gives 155).
    PixelCase{"TwentyFive", {25, 0}, 0, Pixel{156, 0}},
    PixelCase{"TwentyFiveShadow", {25, 0}, 1, Pixel{156, 1}},
    PixelCase{"Origin", {0, 0}, 0, Pixel{0, 0}},
    PixelCase{"OriginShadow", {0, 0}, 1, Pixel{1, 1}},
    PixelCase{"FarCorner", {100, 100}, 0, Pixel{622, 615}},
    PixelCase{"FarCornerShadow", {100, 100}, 1, Pixel{623, 616}},
    PixelCase{"Negative", {-1, -2}, 0, Pixel{-6, -12}},
    // The last singles whose pixels fit a signed 32-bit integer, and the next ones.
    PixelCase{"LargestAcross", {345254592.0f, 0}, 0, Pixel{2147483562, 0}},
    PixelCase{"LargestAcrossShadow", {345254592.0f, 0}, 1, Pixel{2147483563, 1}},
    PixelCase{"TooFarAcross", {345254624.0f, 0}, 0, std::nullopt},
    PixelCase{"SmallestAcross", {-345254592.0f, 0}, 0, Pixel{-2147483562, 0}},
    PixelCase{"TooFarLeft", {-345254624.0f, 0}, 0, std::nullopt},
    PixelCase{"LargestDown", {0, 349184320.0f}, 0, Pixel{0, 2147483568}},
    PixelCase{"TooFarDown", {0, 349184352.0f}, 0, std::nullopt},
    PixelCase{"Infinite", {kInf, 0}, 0, std::nullopt},
    PixelCase{"NotANumber", {0, std::numeric_limits<float>::quiet_NaN()}, 0, std::nullopt}),
    [](const testing::TestParamInfo<PixelCase>& info) { return std::string(info.param.name); });

// --- The map at other picture sizes -----------------------------------------

using rivuly::PictureSize;
using rivuly::PixelMap;

struct MapCase {
    PictureSize size;
    double scale;
    int left, top;
};

class MapFor : public testing::TestWithParam<MapCase> {};

TEST_P(MapFor, PutsTheWindowsSquareOnTheShorterSideCentred) {
    const MapCase c = GetParam();
    const PixelMap map = PixelMap::For(c.size);
    EXPECT_DOUBLE_EQ(map.scale, c.scale);
    EXPECT_EQ(map.left, c.left);
    EXPECT_EQ(map.top, c.top);
}

INSTANTIATE_TEST_SUITE_P(Sizes, MapFor,
                         testing::Values(MapCase{{621, 621}, 1, 0, 0}, MapCase{{1920, 1080}, 1080 / 621.0, 420, 0},
                                         MapCase{{3840, 2160}, 2160 / 621.0, 840, 0},
                                         MapCase{{64, 64}, 64 / 621.0, 0, 0},
                                         MapCase{{300, 1001}, 300 / 621.0, 0, 350},
                                         MapCase{{1242, 621}, 1, 310, 0}));

TEST(MapFor, TheWindowsPictureIsTheDefaultMap) { EXPECT_EQ(PixelMap::For(rivuly::kWindowPicture), PixelMap{}); }

struct ScaledPixelCase {
    const char* name;
    PictureSize size;
    TailPoint point;
    int shift;
    Pixel pixel;
};

void PrintTo(const ScaledPixelCase& c, std::ostream* out) { *out << c.name; }

class ScaledPixelTest : public testing::TestWithParam<ScaledPixelCase> {};

TEST_P(ScaledPixelTest, ScalesThePointAndTheShadowsOffset) {
    const ScaledPixelCase& c = GetParam();
    EXPECT_EQ(ToPixel(c.point, c.shift, PixelMap::For(c.size)), c.pixel);
}

INSTANTIATE_TEST_SUITE_P(Points, ScaledPixelTest, testing::Values(
    // Twice the window: 12.5 * 12.44 is 155.5, a tie, to the even 156; the
    // shadow adds 2, to 157.5: 158.
    ScaledPixelCase{"TwiceTie", {1242, 1242}, {12.5f, 10}, 0, Pixel{156, 123}},
    ScaledPixelCase{"TwiceTieShadow", {1242, 1242}, {12.5f, 10}, 1, Pixel{158, 125}},
    ScaledPixelCase{"TwiceFarCorner", {1242, 1242}, {100, 100}, 0, Pixel{1244, 1230}},
    // 1,920 x 1,080: scale 1080 / 621, the square from column 420. The home
    // point, 744.52 and 534.78; in the shadow 1.74 further, 746.26 and 536.52.
    ScaledPixelCase{"FullHdHome", {1920, 1080}, {30, 50}, 0, Pixel{745, 535}},
    ScaledPixelCase{"FullHdHomeShadow", {1920, 1080}, {30, 50}, 1, Pixel{746, 537}},
    ScaledPixelCase{"FullHdOrigin", {1920, 1080}, {0, 0}, 0, Pixel{420, 0}},
    ScaledPixelCase{"FullHdOriginShadow", {1920, 1080}, {0, 0}, 1, Pixel{422, 2}},
    ScaledPixelCase{"FullHdFarCorner", {1920, 1080}, {100, 100}, 0, Pixel{1502, 1070}},
    // 3,840 x 2,160: the shadow 3.48 pixels off, 1380.87 to 1384.35.
    ScaledPixelCase{"FourK", {3840, 2160}, {25, 0}, 0, Pixel{1381, 0}},
    ScaledPixelCase{"FourKShadow", {3840, 2160}, {25, 0}, 1, Pixel{1384, 3}},
    // A tall narrow window: the square from row 350, scale 300 / 621.
    ScaledPixelCase{"TallHome", {300, 1001}, {30, 50}, 0, Pixel{90, 499}},
    ScaledPixelCase{"TallHomeShadow", {300, 1001}, {30, 50}, 1, Pixel{91, 499}},
    ScaledPixelCase{"TallFarCornerShadow", {300, 1001}, {100, 100}, 1, Pixel{301, 648}},
    // The smallest window: the shadow's offset of 0.1 leaves the point.
    ScaledPixelCase{"SmallestHomeShadow", {64, 64}, {30, 50}, 1, Pixel{19, 32}}),
    [](const testing::TestParamInfo<ScaledPixelCase>& info) { return std::string(info.param.name); });

TEST(ScaledWidths, GrowWithThePictureAndNeverFallBelowOne) {
    const struct {
        PictureSize size;
        Widths widths; // of pens 1 to 9
    } cases[] = {
        {{621, 621}, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {{1242, 1242}, {2, 4, 6, 8, 10, 12, 14, 16, 18}},
        // 1.74, 3.48, 5.22, 6.96, 8.70 (to 9), 10.43, 12.17, 13.91, 15.65
        {{1920, 1080}, {2, 3, 5, 7, 9, 10, 12, 14, 16}},
        {{3840, 2160}, {3, 7, 10, 14, 17, 21, 24, 28, 31}},
        // 0.48 to 4.35: 2.42 to 2, 2.90 to 3
        {{300, 1001}, {1, 1, 1, 2, 2, 3, 3, 4, 4}},
        {{64, 64}, {1, 1, 1, 1, 1, 1, 1, 1, 1}},
    };
    for (const auto& c : cases) {
        const PixelMap map = PixelMap::For(c.size);
        Widths widths;
        for (int w = 1; w <= 9; ++w) widths.push_back(map.Width(w));
        EXPECT_EQ(widths, c.widths) << c.size.width << " x " << c.size.height;
    }
}

// --- Frames ----------------------------------------------------------------

TEST(DrawTest, ClearsThenFetchesOneDeviceContextForTheWholeFrame) {
    const Swarm swarm = Still("3");
    RecordingSurface surface;
    for (int frame = 1; frame <= 2; ++frame) {
        surface.Forget();
        Draw(swarm, true, surface);
        const auto& ops = surface.Operations();
        ASSERT_GE(ops.size(), 2u);
        EXPECT_EQ(ops[0].kind, Kind::kClear);
        EXPECT_EQ(ops[1].kind, Kind::kDeviceContext);
        EXPECT_EQ(CountKind(surface, Kind::kClear), 1);
        EXPECT_EQ(CountKind(surface, Kind::kDeviceContext), 1);
        for (const Operation& op : ops) {
            if (op.kind == Kind::kMoveTo || op.kind == Kind::kLineTo) {
                EXPECT_EQ(op.value, ops[1].value);
            }
        }
        EXPECT_EQ(surface.Lines().size(), 27u * 3);
    }
}

TEST(DrawTest, EveryLineIsAMoveThenALineFromTheNewerPointToTheOlder) {
    const Swarm swarm = Still("2");
    RecordingSurface surface;
    Draw(swarm, false, surface);
    const auto& ops = surface.Operations();
    std::vector<Operation> moves;
    for (std::size_t j = 0; j < ops.size(); ++j) {
        if (ops[j].kind != Kind::kLineTo) continue;
        ASSERT_GT(j, 0u);
        EXPECT_EQ(ops[j - 1].kind, Kind::kMoveTo);
        moves.push_back(ops[j - 1]);
    }
    ASSERT_EQ(surface.Lines().size(), 18u);
    for (int i = 0; i < 2; ++i)
        for (int k = 2; k <= 10; ++k) {
            const RecordedLine& line = surface.Lines()[static_cast<std::size_t>(9 * i + k - 2)];
            const Pixel from = *ToPixel(swarm.Tail().At(k - 2, i), 0);
            const Pixel to = *ToPixel(swarm.Tail().At(k - 1, i), 0);
            EXPECT_EQ((Pixel{line.x0, line.y0}), from) << "swimmer " << i + 1 << " segment " << k;
            EXPECT_EQ((Pixel{line.x1, line.y1}), to) << "swimmer " << i + 1 << " segment " << k;
        }
}

struct WidthCase {
    const char* name;
    bool threeD;
    std::vector<bool> framesBefore; // earlier frames on the same surface, their threeD
    Widths widths;                  // of every drawn line, in drawing order, two swimmers
};

// Rows print as their name in test listings.
void PrintTo(const WidthCase& c, std::ostream* out) { *out << c.name; }

class WidthTest : public testing::TestWithParam<WidthCase> {};

TEST_P(WidthTest, FollowsTheTableAndLeavesWidthOne) {
    const WidthCase& c = GetParam();
    const Swarm swarm = Still("2");
    RecordingSurface surface;
    for (bool threeD : c.framesBefore) Draw(swarm, threeD, surface);
    surface.Forget();
    Draw(swarm, c.threeD, surface);
    EXPECT_EQ(LineWidths(surface.Lines()), c.widths);
    EXPECT_EQ(surface.PenWidth(), 1);
    // Nine width settings per swimmer and pass, one more for the main pass.
    EXPECT_EQ(CountKind(surface, Kind::kPenWidth), c.threeD ? 2 * 28 : 2 * 10);
}

INSTANTIATE_TEST_SUITE_P(Frames, WidthTest, testing::Values(
    WidthCase{"MainPassOnly", false, {}, Concat({kMain, kMain})},
    WidthCase{"ThreeDOnAFreshSurface", true, {},
              Concat({{2}, kShadowTail, {1}, kShadowTail, kMain, kMain, kCentre, kCentre})},
    WidthCase{"ThreeDAfterAThreeDFrame", true, {true},
              Concat({{1}, kShadowTail, {1}, kShadowTail, kMain, kMain, kCentre, kCentre})},
    WidthCase{"ThreeDAfterAFlatFrame", true, {false},
              Concat({{1}, kShadowTail, {1}, kShadowTail, kMain, kMain, kCentre, kCentre})},
    WidthCase{"FlatAfterAThreeDFrame", false, {true}, Concat({kMain, kMain})}),
    [](const testing::TestParamInfo<WidthCase>& info) { return std::string(info.param.name); });

TEST(DrawTest, AFrameWithoutSwimmersLeavesTheFreshWidthForTheNextShadow) {
    Swarm swarm;
    RecordingSurface surface;
    Draw(swarm, true, surface); // Count 0: nothing drawn, width still 2
    ASSERT_EQ(swarm.Rebuild("2"), rivuly::CountReading::kAccepted);
    surface.Forget();
    Draw(swarm, true, surface);
    ASSERT_FALSE(surface.Lines().empty());
    EXPECT_EQ(surface.Lines().front().width, 2);
}

TEST(DrawTest, CountZeroOnlyClearsAndKeepsThePen) {
    Swarm swarm;
    ASSERT_EQ(swarm.Count(), 0);
    for (bool threeD : {false, true}) {
        RecordingSurface surface;
        surface.SetPenWidth(5);
        surface.SetPenColor(77);
        surface.Forget();
        Draw(swarm, threeD, surface);
        const std::vector<Operation> expected = {{Kind::kClear}, {Kind::kDeviceContext, 1}};
        EXPECT_EQ(surface.Operations(), expected);
        EXPECT_EQ(surface.PenWidth(), 5);
        EXPECT_EQ(surface.PenColor(), 77u);
    }
}

TEST(DrawTest, PassesRunInOrderEachOverAllSwimmersWithItsColourAndShift) {
    Swarm swarm = Still("3");
    for (int i = 0; i < 3; ++i) {
        swarm.Swimmers()[static_cast<std::size_t>(i)].color = 0x00102030u + static_cast<unsigned>(i);
        // Positions come from the tail only.
        swarm.Swimmers()[static_cast<std::size_t>(i)].x = 1e6f;
        swarm.Swimmers()[static_cast<std::size_t>(i)].y = -1e6f;
    }
    RecordingSurface surface;
    Draw(swarm, true, surface);
    const auto& lines = surface.Lines();
    ASSERT_EQ(lines.size(), 81u);
    for (int pass = 0; pass < 3; ++pass)
        for (int i = 0; i < 3; ++i)
            for (int s = 0; s < 9; ++s) {
                const RecordedLine& line = lines[static_cast<std::size_t>(27 * pass + 9 * i + s)];
                const RecordedLine& main = lines[static_cast<std::size_t>(27 + 9 * i + s)];
                const int shift = pass == 0 ? 1 : 0;
                const std::uint32_t color = pass == 1 ? 0x00102030u + static_cast<unsigned>(i) : 0u;
                EXPECT_EQ(line.color, color) << "pass " << pass << " swimmer " << i + 1;
                EXPECT_EQ(line.x0, main.x0 + shift);
                EXPECT_EQ(line.y0, main.y0 + shift);
                EXPECT_EQ(line.x1, main.x1 + shift);
                EXPECT_EQ(line.y1, main.y1 + shift);
            }
}

TEST(DrawTest, PenSetUpAndWidthsWhenEverySegmentIsSkipped) {
    Swarm swarm = Still("2");
    for (int i = 0; i < 2; ++i)
        for (int age = 0; age < rivuly::Tail::kLength; ++age)
            swarm.Tail().At(age, i) = age % 2 == 0 ? TailPoint{0, 0} : TailPoint{50, 50};
    swarm.Swimmers()[0].color = 0x00abcdefu;
    swarm.Swimmers()[1].color = 0x00000001u;
    RecordingSurface surface;
    Draw(swarm, true, surface);

    std::vector<Operation> expected = {{Kind::kClear}, {Kind::kDeviceContext, 1}};
    const auto widths = [&expected](Widths ws) {
        for (int w : ws) expected.push_back({Kind::kPenWidth, w});
    };
    const Operation black{Kind::kPenColor, 0};
    for (int i = 0; i < 2; ++i) expected.push_back(black), widths({9, 8, 7, 6, 5, 4, 3, 2, 1});
    for (std::int64_t color : {0x00abcdef, 0x00000001}) {
        expected.push_back({Kind::kPenWidth, 3});
        expected.push_back({Kind::kPenColor, color});
        widths({9, 8, 7, 6, 5, 4, 3, 2, 1});
    }
    for (int i = 0; i < 2; ++i) expected.push_back(black), widths({3, 3, 3, 2, 2, 2, 1, 1, 1});
    EXPECT_EQ(surface.Operations(), expected);
}

// --- Skipped segments -----------------------------------------------------

struct JumpCase {
    const char* name;
    TailPoint p; // newer end of segment 4
    TailPoint q; // older end
    bool drawn;
};

// Rows print as their name in test listings.
void PrintTo(const JumpCase& c, std::ostream* out) { *out << c.name; }

class JumpTest : public testing::TestWithParam<JumpCase> {};

TEST_P(JumpTest, SkipsTenOrMoreOnEitherAxisAndStillMovesTheWidthOn) {
    const JumpCase& c = GetParam();
    Swarm swarm = Still("2");
    SetTail(swarm, 0, 3, c.p, c.q);
    RecordingSurface surface;
    Draw(swarm, false, surface);
    const Widths swimmer1 = c.drawn ? kMain : Widths{3, 9, 7, 6, 5, 4, 3, 2};
    EXPECT_EQ(LineWidths(surface.Lines()), Concat({swimmer1, kMain}));
    EXPECT_EQ(CountKind(surface, Kind::kPenWidth), 20);
}

const float kJustAboveHalf = std::nextafter(0.5f, 1.0f);

INSTANTIATE_TEST_SUITE_P(Segments, JumpTest, testing::Values(
    JumpCase{"Close", {40, 40}, {45, 46}, true},
    JumpCase{"JustUnderTenBothAxes", {40, 40}, {49.99f, 30.01f}, true},
    JumpCase{"TenAcross", {40, 40}, {50, 40}, false},
    JumpCase{"TenAcrossBackwards", {50, 40}, {40, 41}, false},
    JumpCase{"TenDown", {40, 40}, {40, 30}, false},
    JumpCase{"TenDownOtherAxisClose", {40, 40}, {41, 50}, false},
    JumpCase{"Wrap", {99.5f, 20}, {0.5f, 20}, false},
    // 10.5 minus the next single above 0.5 is just under 10, but the
    // difference rounded to a single is 10.
    JumpCase{"RoundsUpToTenAcross", {10.5f, 20}, {kJustAboveHalf, 20}, false},
    JumpCase{"RoundsUpToTenDown", {20, kJustAboveHalf}, {20, 10.5f}, false},
    JumpCase{"StaysUnderTen", {10.5f, 20}, {0.50001f, 20}, true}),
    [](const testing::TestParamInfo<JumpCase>& info) { return std::string(info.param.name); });

TEST(DrawTest, TheSingleDifferenceCaseIsUnderTenInExactArithmetic) {
    // Guards the fixture of RoundsUpToTen*: the exact difference is below 10.
    EXPECT_LT(10.5 - static_cast<double>(kJustAboveHalf), 10.0);
    EXPECT_EQ(10.5f - kJustAboveHalf, 10.0f);
}

TEST(DrawTest, PointsBeyondThePixelRangeDrawNothingButMoveTheWidthOn) {
    Swarm swarm = Still("3");
    // Swimmer 1 lies wholly out of range; swimmer 2 starts in range and its
    // older points are out (a jump too); swimmer 3 is drawn as usual.
    SetTail(swarm, 0, 10, {3.5e8f, 50}, {3.5e8f, 50});
    SetTail(swarm, 1, 5, {20, 20}, {20, 4e8f});
    RecordingSurface surface;
    Draw(swarm, true, surface);
    // Swimmer 2 draws segments 2 to 5; segment 6 is a jump, 7 to 10 out of range.
    EXPECT_EQ(LineWidths(surface.Lines()),
              Concat({{1, 9, 8, 7}, {1}, kShadowTail, {3, 9, 8, 7}, kMain, {1, 3, 3, 3}, kCentre}));
    for (const RecordedLine& line : surface.Lines())
        for (std::int32_t v : {line.x0, line.y0, line.x1, line.y1}) EXPECT_LE(std::abs(v), 700);
    EXPECT_EQ(surface.PenWidth(), 1);
}

// --- The first frames after a rebuild ----------------------------------------

class FirstFramesTest : public testing::TestWithParam<int> {};

// Rebuild leaves the jitter at 0, so the swimmers stay on their homes: after
// n ticks ages 0 to n - 1 hold the home and the rest (0, 0), and segment
// n + 1 is the jump.
TEST_P(FirstFramesTest, SkipTheSegmentFromHomeToTheEmptyTail) {
    const int ticks = GetParam();
    Swarm swarm;
    ASSERT_EQ(swarm.Rebuild("5"), rivuly::CountReading::kAccepted);
    for (int n = 0; n < ticks; ++n) swarm.Tick(false);
    RecordingSurface surface;
    Draw(swarm, true, surface);

    std::vector<RecordedLine> expected;
    for (int pass = 0; pass < 3; ++pass) {
        const int shift = pass == 0 ? 1 : 0;
        for (int i = 0; i < 5; ++i) {
            const Pixel home = i < 2 ? Pixel{187, 308} : Pixel{435, 308};
            const std::uint32_t color = pass == 1 ? swarm.Swimmers()[static_cast<std::size_t>(i)].color : 0u;
            for (int k = 2; k <= 10; ++k) {
                if (k == ticks + 1) continue;
                const Pixel p = k - 1 <= ticks ? Pixel{home.x + shift, home.y} : Pixel{shift, shift};
                const Widths& widths = pass == 0 ? kMain : pass == 1 ? kMain : kCentre;
                int width = widths[static_cast<std::size_t>(k - 2)];
                if (pass == 0 && k == 2) width = i == 0 ? 2 : 1;
                expected.push_back({p.x, p.y, p.x, p.y, color, width, {1}});
            }
        }
    }
    EXPECT_EQ(surface.Lines(), expected);
}

INSTANTIATE_TEST_SUITE_P(Ticks, FirstFramesTest, testing::Values(1, 2, 5, 9, 10, 11));

} // namespace

// --- The fast walk against the plain one -------------------------------------

namespace fast {

using rivuly::DrawPlain;

// Tail coordinates of every kind the walk tells apart: on the picture, on
// the halves of the pixel grid and next to them, a jump of 10 or just under
// from the previous point, beyond the 32-bit pixel range or at its edge, and
// not finite at all.
float NastyCoordinate(std::mt19937& random, float previous) {
    std::uniform_int_distribution<int> kind(0, 15);
    std::uniform_real_distribution<float> world(-5.0f, 105.0f);
    // Whole world units often map halfway between two pixels: 25 and 75
    // across, every odd multiple of 10 down.
    const float whole = static_cast<float>(std::uniform_int_distribution<int>(-1, 20)(random) * 5);
    switch (kind(random)) {
    case 0: return whole;
    case 1: return std::nextafter(whole, kInf);
    case 2: return std::nextafter(whole, -kInf);
    case 3: return previous + 10.0f;
    case 4: return previous - 10.0f;
    case 5: return std::nextafter(previous + 10.0f, previous);
    case 6: return previous > 50 ? kJustAboveHalf : 10.5f;
    case 7: return std::uniform_int_distribution<int>(0, 1)(random) ? 345254592.0f : -345254624.0f;
    case 8: return std::uniform_int_distribution<int>(0, 1)(random) ? 349184352.0f : -4e9f;
    case 9: return std::uniform_int_distribution<int>(0, 2)(random) == 0 ? kInf : std::numeric_limits<float>::quiet_NaN();
    default: return previous + std::uniform_real_distribution<float>(-2.0f, 2.0f)(random) + (world(random) > 100 ? 20 : 0);
    }
}

Swarm NastySwarm(int count, int ages, std::uint32_t seed) {
    Swarm swarm;
    EXPECT_EQ(swarm.Rebuild(std::to_string(count)), rivuly::CountReading::kAccepted);
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> world(0.0f, 100.0f);
    std::uniform_int_distribution<std::uint32_t> colour(0, 0xffffff);
    for (int n = 0; n < ages; ++n) swarm.Tail().Age(); // every head position of the ring
    for (int i = 0; i < count; ++i) {
        swarm.Swimmers()[static_cast<std::size_t>(i)].color = colour(random);
        TailPoint previous{world(random), world(random)};
        for (int age = 0; age < rivuly::Tail::kLength; ++age) {
            TailPoint point = previous;
            if (random() % 3 == 0) point.x = NastyCoordinate(random, previous.x);
            else point.x += std::uniform_real_distribution<float>(-3.0f, 3.0f)(random);
            if (random() % 3 == 0) point.y = NastyCoordinate(random, previous.y);
            else point.y += std::uniform_real_distribution<float>(-3.0f, 3.0f)(random);
            swarm.Tail().At(age, i) = point;
            if (std::isfinite(point.x) && std::isfinite(point.y) && std::fabs(point.x) < 1e3f && std::fabs(point.y) < 1e3f)
                previous = point;
        }
    }
    return swarm;
}

const char* KindName(Kind kind) {
    switch (kind) {
    case Kind::kClear: return "clear";
    case Kind::kDeviceContext: return "device context";
    case Kind::kPenColor: return "color";
    case Kind::kPenWidth: return "width";
    case Kind::kMoveTo: return "move";
    case Kind::kLineTo: return "line";
    }
    return "?";
}

// The first operation in which two records differ, if any.
testing::AssertionResult SameOperations(const std::vector<Operation>& got, const std::vector<Operation>& want) {
    for (std::size_t j = 0; j < std::min(got.size(), want.size()); ++j) {
        if (got[j] == want[j]) continue;
        const auto print = [](const Operation& op) {
            return std::string(KindName(op.kind)) + " " + std::to_string(op.value) + " " + std::to_string(op.x) + " " +
                   std::to_string(op.y);
        };
        return testing::AssertionFailure() << "operation " << j << ": got " << print(got[j]) << ", want " << print(want[j]);
    }
    if (got.size() != want.size())
        return testing::AssertionFailure() << got.size() << " operations, want " << want.size();
    return testing::AssertionSuccess();
}

// Runs every test once per instruction set that this machine has and that
// the program was built for.
class FastWalkOnEveryTarget : public hwy::TestWithParamTarget {};
HWY_TARGET_INSTANTIATE_TEST_SUITE_P(FastWalkOnEveryTarget);

TEST_P(FastWalkOnEveryTarget, RunsOnTheTargetUnderTest) { EXPECT_EQ(rivuly::TailBlockTarget(), GetParam()); }

// Two frames each, so that the pen that one frame leaves meets the next.
TEST_P(FastWalkOnEveryTarget, IssuesThePlainWalksOperations) {
    // Counts around the blocks of the fast walk; every head position of the
    // ring; both looks.
    for (const int count : {2, 3, 63, 64, 65, 129, 1000}) {
        for (int ages = 0; ages < rivuly::Tail::kLength; ++ages) {
            const Swarm swarm = NastySwarm(count, ages, static_cast<std::uint32_t>(count * 16 + ages));
            RecordingSurface fastSurface, plainSurface;
            for (const bool threeD : {true, false, true}) {
                Draw(swarm, threeD, fastSurface);
                DrawPlain(swarm, threeD, plainSurface);
            }
            ASSERT_TRUE(SameOperations(fastSurface.Operations(), plainSurface.Operations()))
                << "count " << count << " ages " << ages;
        }
    }
}

// The window's map and others, down to one so small that a pixel spans
// about 100 world units, whose fitting range lies far out.
const PixelMap kMaps[] = {PixelMap{},
                          PixelMap::For({1920, 1080}),
                          PixelMap::For({3840, 2160}),
                          PixelMap::For({64, 64}),
                          PixelMap::For({300, 1001}),
                          PixelMap{1.0 / 621, 7, 3}};

TEST_P(FastWalkOnEveryTarget, IssuesThePlainWalksOperationsByEveryMap) {
    for (const PixelMap& map : kMaps) {
        for (const int count : {3, 65, 300}) {
            const Swarm swarm = NastySwarm(count, count % rivuly::Tail::kLength, static_cast<std::uint32_t>(count));
            RecordingSurface fastSurface, plainSurface;
            for (const bool threeD : {true, false, true}) {
                Draw(swarm, threeD, fastSurface, map);
                DrawPlain(swarm, threeD, plainSurface, map);
            }
            ASSERT_TRUE(SameOperations(fastSurface.Operations(), plainSurface.Operations()))
                << "scale " << map.scale << " count " << count;
        }
    }
}

// Each map's own edges of the pixel range: tails that sit on the last
// single that fits and the first that does not, on each axis and side.
TEST_P(FastWalkOnEveryTarget, LeavesOutWhatEachMapCannotFit) {
    for (const PixelMap& map : kMaps) {
        for (const int shift : {0, 1}) {
            const rivuly::FittingRange range = rivuly::FittingRangeOf(map, shift);
            const float edges[4][2] = {{range.lowestX, range.highestX},
                                       {range.highestX, range.lowestX},
                                       {range.lowestY, range.highestY},
                                       {range.highestY, range.lowestY}};
            Swarm swarm;
            ASSERT_EQ(swarm.Rebuild("8"), rivuly::CountReading::kAccepted);
            for (int i = 0; i < 8; ++i) {
                const float edge = edges[i % 4][0];
                const float beyond = std::nextafter(edge, edge < edges[i % 4][1] ? -kInf : kInf);
                for (int age = 0; age < rivuly::Tail::kLength; ++age) {
                    // Pairs of equal points, so that a segment joins them, then a
                    // step over the edge; half the swimmers start beyond it.
                    const float v = (age / 2 + i / 4) % 2 ? beyond : edge;
                    swarm.Tail().At(age, i) = i % 4 < 2 ? TailPoint{v, 50} : TailPoint{50, v};
                }
            }
            RecordingSurface fastSurface, plainSurface;
            for (const bool threeD : {true, false}) {
                Draw(swarm, threeD, fastSurface, map);
                DrawPlain(swarm, threeD, plainSurface, map);
            }
            EXPECT_FALSE(plainSurface.Lines().empty()) << "scale " << map.scale;
            ASSERT_TRUE(SameOperations(fastSurface.Operations(), plainSurface.Operations()))
                << "scale " << map.scale << " shift " << shift;
        }
    }
}

TEST(FastWalk, TheFittingRangeEndsWhereThePixelsStopFitting) {
    for (const PixelMap& map : kMaps) {
        for (const int shift : {0, 1}) {
            const rivuly::FittingRange range = rivuly::FittingRangeOf(map, shift);
            const auto fitsX = [&map, shift](float x) { return ToPixel({x, 0}, shift, map).has_value(); };
            const auto fitsY = [&map, shift](float y) { return ToPixel({0, y}, shift, map).has_value(); };
            EXPECT_TRUE(fitsX(range.lowestX) && fitsX(range.highestX)) << map.scale << " " << shift;
            EXPECT_FALSE(fitsX(std::nextafter(range.lowestX, -kInf)) || fitsX(std::nextafter(range.highestX, kInf)))
                << map.scale << " " << shift;
            EXPECT_TRUE(fitsY(range.lowestY) && fitsY(range.highestY)) << map.scale << " " << shift;
            EXPECT_FALSE(fitsY(std::nextafter(range.lowestY, -kInf)) || fitsY(std::nextafter(range.highestY, kInf)))
                << map.scale << " " << shift;
        }
    }
    // The window's: the singles of the pixel table above.
    for (const int shift : {0, 1}) {
        const rivuly::FittingRange range = rivuly::FittingRangeOf(PixelMap{}, shift);
        EXPECT_EQ(range.highestX, 345254592.0f);
        EXPECT_EQ(range.lowestX, -345254592.0f);
        EXPECT_EQ(range.highestY, 349184320.0f);
    }
}

TEST(FastWalk, TheNastySwarmReachesEveryKindOfSegment) {
    // Guards the fixture: it draws segments, skips jumps and leaves out
    // points beyond the pixel range.
    const Swarm swarm = NastySwarm(1000, 3, 5);
    RecordingSurface surface;
    DrawPlain(swarm, false, surface);
    const std::size_t lines = surface.Lines().size();
    EXPECT_GT(lines, 3000u);
    EXPECT_LT(lines, 8000u);
    int farAway = 0, halfway = 0;
    for (int i = 0; i < 1000; ++i)
        for (int age = 0; age < rivuly::Tail::kLength; ++age) {
            const TailPoint p = swarm.Tail().At(age, i);
            farAway += !ToPixel(p, 0).has_value();
            for (const double v : {static_cast<double>(p.x) * 6.22, static_cast<double>(p.y) * 6.15})
                halfway += std::fabs(v) < 1e6 && v - std::floor(v) == 0.5;
        }
    EXPECT_GT(farAway, 100);
    EXPECT_GT(halfway, 30);
}

} // namespace fast
