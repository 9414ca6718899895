// The surface the window shows: the pixels of its lines, its background, the
// image it hands out, its frames shared out and the region of its changes. Qt Gui only, so it runs
// on GoogleTest, with no QGuiApplication: a QImage and a QPainter on one
// need none.
#include <gtest/gtest.h>

#include <tbb/task_arena.h>

#include <QImage>
#include <QPoint>
#include <QRegion>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>

#include "bench/running_swarm.h"
#include "model/swarm.h"
#include "render/draw.h"
#include "render/qt/painter_surface.h"
#include "render/qt/raster_surface.h"

namespace rivuly {
namespace {

using Pixels = std::set<std::pair<int, int>>; // (x, y)

constexpr QRgb kBlack = 0xff000000;
const DeviceContext kDc{1};

Pixels Painted(const QImage& image, QRgb background = RasterSurface::kBackgroundColor) {
    Pixels painted;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != background) painted.insert({x, y});
    return painted;
}

// Squared distance from the centre of pixel (px, py) to the segment.
double Distance2(int px, int py, QPoint a, QPoint b) {
    const double ex = b.x() - a.x(), ey = b.y() - a.y();
    const double fx = px - a.x(), fy = py - a.y();
    const double length2 = ex * ex + ey * ey;
    const double t = length2 == 0 ? 0 : std::clamp((fx * ex + fy * ey) / length2, 0.0, 1.0);
    return (fx - t * ex) * (fx - t * ex) + (fy - t * ey) * (fy - t * ey);
}

void Line(RasterSurface& surface, int width, QPoint a, QPoint b) {
    surface.SetPenWidth(width);
    surface.MoveTo(kDc, a.x(), a.y());
    surface.LineTo(kDc, b.x(), b.y());
}

// A picture with a different colour at every pixel of the surface's size.
QImage Pattern(int width, int height) {
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) picture.setPixel(x, y, qRgb(x % 256, y % 256, (x / 256) * 64 + (y / 256)));
    return picture;
}

// Two swimmers with straight level tails at y1 and y2 world units, swimmer 1
// red and swimmer 2 blue; along x their points are 2 units apart from 20 on.
Swarm TwoTails(float y1, float y2) {
    Swarm swarm;
    swarm.Rebuild("2");
    swarm.Swimmers()[0].color = 0x000000ff;
    swarm.Swimmers()[1].color = 0x00ff0000;
    for (int age = 0; age < Tail::kLength; ++age) {
        swarm.Tail().At(age, 0) = {20.0f + 2 * age, y1};
        swarm.Tail().At(age, 1) = {20.0f + 2 * age, y2};
    }
    return swarm;
}

TEST(RasterSurface, WithoutAPictureShowsThePaleGreen) {
    RasterSurface surface;
    EXPECT_EQ(surface.Image().size(), QSize(621, 621));
    EXPECT_TRUE(Painted(surface.Image()).empty());
    EXPECT_EQ(surface.Image().pixel(0, 0), qRgb(192, 255, 192));
}

// A surface of another size: the picture's top-left part over the pale
// green, every pixel of it at first a change, lines to its far corner.
TEST(RasterSurface, TakesAnySize) {
    RasterSurface surface(Pattern(300, 200), {800, 150});
    EXPECT_EQ(surface.Image().size(), QSize(800, 150));
    EXPECT_EQ(surface.Image().pixel(299, 149), Pattern(300, 200).pixel(299, 149));
    EXPECT_EQ(surface.Image().pixel(300, 0), RasterSurface::kBackgroundColor);
    EXPECT_EQ(surface.TakeChanges(), QRegion(0, 0, 800, 150));
    surface.SetPenColor(0x000000ff);
    Line(surface, 1, {790, 149}, {799, 149});
    EXPECT_EQ(surface.Image().pixel(799, 149), qRgb(255, 0, 0));
    EXPECT_EQ(surface.TakeChanges(), QRegion(784, 144, 16, 6));
}

TEST(RasterSurface, ClearBringsThePictureBack) {
    const QImage picture = Pattern(804, 804);
    RasterSurface surface(picture);
    const QImage expected = picture.copy(0, 0, 621, 621);
    EXPECT_EQ(surface.Image(), expected);

    surface.SetPenColor(0x000000ff);
    Line(surface, 9, {10, 10}, {600, 600});
    Line(surface, 1, {0, 620}, {620, 0});
    EXPECT_NE(surface.Image(), expected);
    surface.Clear();
    EXPECT_EQ(surface.Image(), expected);
}

TEST(RasterSurface, ASmallPictureLeavesTheRestPaleGreen) {
    RasterSurface surface(Pattern(300, 200));
    surface.SetPenColor(0);
    Line(surface, 5, {0, 0}, {620, 620});
    surface.Clear();
    const QImage& image = surface.Image();
    EXPECT_EQ(image.pixel(299, 199), qRgb(299 % 256, 199, 64));
    EXPECT_EQ(image.pixel(300, 0), RasterSurface::kBackgroundColor);
    EXPECT_EQ(image.pixel(0, 200), RasterSurface::kBackgroundColor);
    EXPECT_EQ(image.pixel(620, 620), RasterSurface::kBackgroundColor);
}

// An image the surface handed out keeps what it showed while the surface
// draws on, whether the next line comes after a clear or straight on.
TEST(RasterSurface, AnImageHandedOutKeepsWhatItShowed) {
    RasterSurface surface(Pattern(804, 804));
    surface.SetPenColor(0);
    Line(surface, 3, {10, 10}, {200, 10});
    const QImage first = surface.Image();
    const QImage firstShown = first.copy();
    Line(surface, 3, {10, 20}, {200, 20}); // straight on
    EXPECT_EQ(first, firstShown);
    const QImage second = surface.Image();
    EXPECT_NE(second, firstShown);
    const QImage secondShown = second.copy();
    surface.Clear();
    Line(surface, 3, {10, 30}, {200, 30});
    EXPECT_EQ(second, secondShown);
    EXPECT_EQ(first, firstShown);
    EXPECT_EQ(surface.Image().pixel(100, 30), kBlack);
    EXPECT_EQ(surface.Image().pixel(100, 20), firstShown.pixel(100, 20)); // the clear took the line away
}

struct WideCase {
    const char* name;
    int width;
    QPoint from;
    QPoint to;
};

class OddWidthTest : public ::testing::TestWithParam<WideCase> {};

// The pen's disc swept along the segment: every pixel whose centre lies
// within half the width of it (4.5 for width 9), and not one outside its
// round ends.
TEST_P(OddWidthTest, CoversThePixelsWithinHalfItsWidth) {
    const WideCase& c = GetParam();
    RasterSurface surface;
    surface.SetPenColor(0);
    Line(surface, c.width, c.from, c.to);

    Pixels expected;
    const double radius2 = c.width * c.width / 4.0;
    for (int y = 0; y < 621; ++y)
        for (int x = 0; x < 621; ++x)
            if (Distance2(x, y, c.from, c.to) <= radius2) expected.insert({x, y});
    EXPECT_EQ(Painted(surface.Image()), expected);
    for (const auto& [x, y] : expected) ASSERT_EQ(surface.Image().pixel(x, y), kBlack);
}

INSTANTIATE_TEST_SUITE_P(Lines, OddWidthTest,
                         ::testing::Values(WideCase{"NineLevel", 9, {100, 100}, {140, 100}},
                                           WideCase{"NineUpright", 9, {300, 340}, {300, 310}},
                                           WideCase{"NineDiagonal", 9, {200, 200}, {230, 230}},
                                           WideCase{"NineSteep", 9, {405, 50}, {398, 91}},
                                           WideCase{"NineShallow", 9, {500, 400}, {440, 411}},
                                           WideCase{"ThreeShallow", 3, {500, 400}, {440, 411}},
                                           WideCase{"FiveAtTheEdge", 5, {-2, 1}, {20, 0}}),
                         [](const ::testing::TestParamInfo<WideCase>& info) { return std::string(info.param.name); });

class WidthTest : public ::testing::TestWithParam<int> {};

TEST_P(WidthTest, LevelAndUprightLinesAreWidthPixelsAcross) {
    const int width = GetParam();
    RasterSurface surface;
    surface.SetPenColor(0);
    Line(surface, width, {100, 100}, {200, 100});
    Line(surface, width, {400, 300}, {400, 500});
    int rows = 0, columns = 0, ends = 0;
    for (int y = 80; y <= 120; ++y) rows += surface.Image().pixel(150, y) == kBlack;
    for (int x = 380; x <= 420; ++x) columns += surface.Image().pixel(x, 400) == kBlack;
    // The ends reach half the width beyond the end points.
    for (int x = 80; x <= 220; ++x) ends += surface.Image().pixel(x, 100) == kBlack;
    EXPECT_EQ(rows, width);
    EXPECT_EQ(columns, width);
    EXPECT_EQ(ends, 101 + 2 * (width / 2) - (width % 2 == 0 ? 1 : 0));
}

INSTANTIATE_TEST_SUITE_P(Widths, WidthTest, ::testing::Range(1, 10));

class DotTest : public ::testing::TestWithParam<std::pair<int, int>> {}; // width, pixels the dot covers

TEST_P(DotTest, ZeroLengthLeavesARoundDot) {
    const auto [width, pixels] = GetParam();
    RasterSurface surface;
    surface.SetPenColor(0);
    Line(surface, width, {50, 60}, {50, 60});
    const Pixels dot = Painted(surface.Image());
    EXPECT_EQ(int(dot.size()), pixels);
    int left = INT_MAX, right = INT_MIN, top = INT_MAX, bottom = INT_MIN;
    for (const auto& [x, y] : dot) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
    }
    EXPECT_EQ(right - left + 1, width);
    EXPECT_EQ(bottom - top + 1, width);
    EXPECT_TRUE(dot.count({50, 60}));
    // Round: the same under a quarter turn about the dot's centre.
    for (const auto& [x, y] : dot) EXPECT_TRUE(dot.count({left + (bottom - y), top + (x - left)})) << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(Widths, DotTest,
                         ::testing::Values(std::pair{1, 1}, std::pair{2, 4}, std::pair{3, 9}, std::pair{4, 12},
                                           std::pair{5, 21}, std::pair{8, 52}, std::pair{9, 69}));

TEST(RasterSurface, AFreshSurfaceDrawsTwoPixelsWide) {
    RasterSurface surface;
    surface.SetPenColor(0);
    surface.MoveTo(kDc, 10, 10);
    surface.LineTo(kDc, 10, 10);
    EXPECT_EQ(Painted(surface.Image()), (Pixels{{9, 9}, {10, 9}, {9, 10}, {10, 10}}));
}

struct ThinCase {
    const char* name;
    QPoint from;
    QPoint to;
};

class ThinTest : public ::testing::TestWithParam<ThinCase> {};

// One pixel for every column of a shallow line (every row of a steep one),
// the pixels touching each other, from end to end.
TEST_P(ThinTest, WidthOneIsAPlainLine) {
    const QPoint from = GetParam().from;
    const QPoint to = GetParam().to;
    RasterSurface surface;
    surface.SetPenColor(0);
    Line(surface, 1, from, to);
    const Pixels line = Painted(surface.Image());
    const bool shallow = std::abs(to.x() - from.x()) >= std::abs(to.y() - from.y());
    const int major = shallow ? std::abs(to.x() - from.x()) : std::abs(to.y() - from.y());
    EXPECT_EQ(int(line.size()), major + 1);
    EXPECT_TRUE(line.count({from.x(), from.y()}));
    EXPECT_TRUE(line.count({to.x(), to.y()}));
    std::set<int> steps;
    for (const auto& [x, y] : line) {
        steps.insert(shallow ? x : y);
        // Each pixel is the nearest to the line on its column (row).
        const double dx = to.x() - from.x(), dy = to.y() - from.y();
        const double off = shallow ? from.y() + (x - from.x()) * dy / dx - y : from.x() + (y - from.y()) * dx / dy - x;
        EXPECT_LE(std::abs(off), 0.5) << x << "," << y;
    }
    EXPECT_EQ(int(steps.size()), major + 1);
}

INSTANTIATE_TEST_SUITE_P(Lines, ThinTest,
                         ::testing::Values(ThinCase{"Right", {10, 10}, {30, 10}},
                                           ThinCase{"LeftAndDown", {60, 10}, {20, 27}},
                                           ThinCase{"Diagonal", {5, 5}, {25, 25}},
                                           ThinCase{"SteepUp", {100, 90}, {93, 40}},
                                           ThinCase{"SteepDown", {93, 40}, {100, 90}}),
                         [](const ::testing::TestParamInfo<ThinCase>& info) { return std::string(info.param.name); });

TEST(RasterSurface, FarEndsAreClipped) {
    RasterSurface surface;
    surface.SetPenColor(0);
    Line(surface, 1, {INT_MIN, INT_MIN}, {INT_MAX, INT_MAX});
    Pixels diagonal;
    for (int i = 0; i < 621; ++i) diagonal.insert({i, i});
    EXPECT_EQ(Painted(surface.Image()), diagonal);

    surface.Clear();
    Line(surface, 5, {-2000000000, 300}, {2000000000, 300});
    Line(surface, 9, {-100, -100}, {-50, -20}); // wholly outside
    Line(surface, 9, {INT_MAX, INT_MIN}, {INT_MAX, INT_MIN});
    Pixels strip;
    for (int y = 298; y <= 302; ++y)
        for (int x = 0; x < 621; ++x) strip.insert({x, y});
    EXPECT_EQ(Painted(surface.Image()), strip);
}

TEST(RasterSurface, LaterSwimmerCoversEarlier) {
    // Swimmer 2 one unit below swimmer 1: its strip overlaps the lower half of 1's.
    const Swarm swarm = TwoTails(40, 40.5f);
    RasterSurface surface;
    Draw(swarm, false, surface);
    const QImage& image = surface.Image();
    // Column 143 lies in segment 3 of both, width 9: swimmer 1 covers rows
    // 242 to 250 (y 246), swimmer 2 rows 245 to 253 (y 249.075, pixel 249).
    for (int y = 242; y <= 244; ++y) EXPECT_EQ(image.pixel(143, y), qRgb(255, 0, 0));
    for (int y = 245; y <= 253; ++y) EXPECT_EQ(image.pixel(143, y), qRgb(0, 0, 255));
    EXPECT_EQ(image.pixel(143, 241), RasterSurface::kBackgroundColor);
    EXPECT_EQ(image.pixel(143, 254), RasterSurface::kBackgroundColor);
}

TEST(RasterSurface, ThreeDLook) {
    const Swarm swarm = TwoTails(40, 90);
    RasterSurface surface;
    Draw(swarm, true, surface);
    const QImage& image = surface.Image();
    // Column 143 in segment 3 (pixels 137 to 149, row 246): the colour strip of
    // width 9, the black centre line of width 3 over it, and the width-9
    // shadow one row lower showing below the strip.
    const QRgb red = qRgb(255, 0, 0);
    const QRgb bg = RasterSurface::kBackgroundColor;
    const QRgb column[] = {bg, red, red, red, kBlack, kBlack, kBlack, red, red, red, kBlack, bg};
    for (int j = 0; j < 12; ++j) EXPECT_EQ(image.pixel(143, 241 + j), column[j]) << "row " << 241 + j;
}

TEST(RasterSurface, AWrapLeavesAGap) {
    Swarm swarm;
    swarm.Rebuild("2");
    for (int age = 0; age < Tail::kLength; ++age) {
        // Swimmer 1 wrapped across the right wall between ages 4 and 5.
        swarm.Tail().At(age, 0) = {age < 5 ? 1.0f + 0.5f * age : 99.0f - 0.5f * (age - 5), 50};
        swarm.Tail().At(age, 1) = {50, 10}; // swimmer 2 out of the way
    }
    RasterSurface surface;
    Draw(swarm, true, surface);
    const QImage& image = surface.Image();
    int painted = 0;
    for (int x = 40; x <= 580; ++x)
        for (int y = 290; y <= 330; ++y) painted += image.pixel(x, y) != RasterSurface::kBackgroundColor;
    EXPECT_EQ(painted, 0);
    EXPECT_NE(image.pixel(12, 308), RasterSurface::kBackgroundColor);
    EXPECT_NE(image.pixel(610, 308), RasterSurface::kBackgroundColor);
}

// The canvas's changed tiles, as the region the window repaints: all of a
// new surface, then nothing; a frame of dots, a tile in each corner; after
// a frame kept for its end, all.
TEST(RasterSurface, TheChangesAreTheChangedTiles) {
    const QRegion all(0, 0, RasterSurface::kSize, RasterSurface::kSize);
    RasterSurface surface(Pattern(804, 804));
    EXPECT_EQ(surface.TakeChanges(), all);
    EXPECT_TRUE(surface.TakeChanges().isEmpty());
    surface.SetPenColor(0x00ff00ff);
    for (const QPoint at : {QPoint(0, 0), QPoint(620, 0), QPoint(0, 620), QPoint(620, 620)}) Line(surface, 1, at, at);
    EXPECT_EQ(surface.TakeChanges(), QRegion(0, 0, 16, 8) + QRegion(608, 0, 13, 8) + QRegion(0, 616, 16, 5) +
                                         QRegion(608, 616, 13, 5));
    surface.SetSharing({.runs = 1, .threadsFrom = 0, .leastRun = SIZE_MAX}); // every frame kept
    surface.Clear();
    EXPECT_EQ(surface.TakeChanges(), all);
}

// The window's sharing, on eight workers: a frame kept and drawn in runs, a
// frame walked on the workers, each then read, show what one thread draws.
TEST(RasterSurface, FramesSharedOutShowWhatOneThreadDraws) {
    Swarm swarm = RunningSwarm(3000, 40);
    RasterSurface one(Pattern(804, 804));
    one.SetSharing(RasterSurface::kOneThread);
    RasterSurface shared(Pattern(804, 804));
    tbb::task_arena eight(8);
    for (const bool threeD : {false, true, false, true}) { // kept after a flat frame, walked with the 3D look
        Draw(swarm, threeD, one);
        eight.execute([&] { Draw(swarm, threeD, shared); });
        EXPECT_TRUE(shared.Image() == one.Image()) << "3D " << threeD;
        swarm.Tick(false);
    }
}

// The same 100-swimmer frame, 3D look, drawn by QPainter with aliased round
// caps: the two differ only in a few pixels along the lines' edges.
TEST(RasterSurface, AgreesWithQPainter) {
    const Swarm swarm = RunningSwarm(100, 200);
    const QImage water = Pattern(804, 804);
    RasterSurface raster(water);
    PainterSurface painter(water);
    Draw(swarm, true, raster);
    Draw(swarm, true, painter);
    const QImage& ours = raster.Image();
    const QImage& theirs = painter.Image();
    const QImage bare = water.copy(0, 0, RasterSurface::kSize, RasterSurface::kSize);
    long same = 0, drawn = 0, sameDrawn = 0;
    for (int y = 0; y < RasterSurface::kSize; ++y) {
        for (int x = 0; x < RasterSurface::kSize; ++x) {
            const bool agree = ours.pixel(x, y) == theirs.pixel(x, y);
            same += agree;
            if (ours.pixel(x, y) != bare.pixel(x, y) || theirs.pixel(x, y) != bare.pixel(x, y)) {
                ++drawn;
                sameDrawn += agree;
            }
        }
    }
    const double all = double(RasterSurface::kSize) * RasterSurface::kSize;
    std::printf("agree on %.2f%% of all pixels, %.2f%% of the %ld drawn by either\n", 100 * same / all,
                100.0 * sameDrawn / drawn, drawn);
    EXPECT_GT(drawn, 10000); // the swarm has spread: a frame worth comparing
    EXPECT_GE(same, 0.97 * all);
    EXPECT_GE(sameDrawn, 0.95 * drawn);
}

} // namespace
} // namespace rivuly
