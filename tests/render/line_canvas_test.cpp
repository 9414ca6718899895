// The canvas's ways to a frame (as the lines come, kept for the end, in runs
// and layers, walked on the workers) held to one thread's picture, pixel for
// pixel; its clears and its changed tiles after frames of every shape.
#include <gtest/gtest.h>

#include <tbb/task_arena.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "bench/running_swarm.h"
#include "model/swarm.h"
#include "render/draw.h"
#include "render/canvas_surface.h"

namespace rivuly {
namespace {

constexpr int kSize = kWindowPicture.width;
using Picture = std::vector<std::uint32_t>;
using Pixels = std::set<std::pair<int, int>>; // (x, y)

constexpr std::uint32_t kBlack = CanvasPixel(0);
const DeviceContext kDc{1};

// A different pixel at every place of a picture (of up to 4,096 pixels on
// each side).
Picture Pattern(PictureSize size = kWindowPicture) {
    const auto width = static_cast<std::size_t>(size.width);
    Picture picture(width * static_cast<std::size_t>(size.height));
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x)
            picture[width * static_cast<std::size_t>(y) + static_cast<std::size_t>(x)] =
                0xff000000u | static_cast<std::uint32_t>(x % 256) << 16 | static_cast<std::uint32_t>(y % 256) << 8 |
                static_cast<std::uint32_t>((x / 256) * 16 + y / 256);
    return picture;
}

// The places where the picture, `width` pixels wide, differs from `other`,
// or from `pixel`.
Pixels Differing(const Picture& picture, const Picture& other, int width = kSize) {
    Pixels differing;
    for (std::size_t at = 0; at < picture.size(); ++at)
        if (picture[at] != other[at])
            differing.insert({static_cast<int>(at % static_cast<std::size_t>(width)),
                              static_cast<int>(at / static_cast<std::size_t>(width))});
    return differing;
}
Pixels Differing(const Picture& picture, std::uint32_t pixel) {
    return Differing(picture, Picture(picture.size(), pixel));
}

// The pictures a test's canvas draws on and over.
struct Pictures {
    Picture background;
    Picture pixels = background;
};

// The canvas surface over pictures of its own.
class PictureSurface : private Pictures, public CanvasSurface {
public:
    explicit PictureSurface(PictureSize size = kWindowPicture) : PictureSurface(Pattern(size), size) {}
    PictureSurface(Picture background, PictureSize size)
        : Pictures{std::move(background)}, CanvasSurface(pixels.data(), this->background.data(), size) {}

    // What the canvas shows, everything drawn so far included.
    const Picture& Shown() {
        Finish();
        return pixels;
    }
};

void Line(Surface& surface, int width, Pixel a, Pixel b) {
    surface.SetPenWidth(width);
    surface.MoveTo(kDc, a.x, a.y);
    surface.LineTo(kDc, b.x, b.y);
}

// Frames of very different shapes, each starting with its clear. Each sets
// its pen first, so that it looks the same whatever frame came before.
struct Frame {
    const char* name;
    std::function<void(CanvasSurface&)> draw;
};

std::vector<Frame> FramesOfEveryShape() {
    const auto swarm = std::make_shared<Swarm>(RunningSwarm(100, 300));
    return {
        {"a swarm, 3D",
         [swarm](CanvasSurface& s) {
             s.SetPenWidth(1);
             Draw(*swarm, true, s);
         }},
        {"a swarm, flat", [swarm](CanvasSurface& s) { Draw(*swarm, false, s); }},
        {"nothing", [](CanvasSurface& s) { s.Clear(); }},
        {"the edges and beyond",
         [](CanvasSurface& s) {
             s.Clear();
             s.SetPenColor(0x0000ff00);
             Line(s, 9, {0, 0}, {620, 0});
             Line(s, 8, {620, 0}, {620, 620});
             Line(s, 7, {620, 620}, {0, 620});
             Line(s, 2, {0, 620}, {0, 0});
             Line(s, 1, {-50, 300}, {700, 301});
             Line(s, 9, {INT_MIN, INT_MIN}, {INT_MAX, INT_MAX});
             Line(s, 5, {-3, 700}, {-3, -80});
         }},
        {"dots in the corners",
         [](CanvasSurface& s) {
             s.Clear();
             s.SetPenColor(0x00ff00ff);
             for (const Pixel at : {Pixel{0, 0}, Pixel{620, 0}, Pixel{0, 620}, Pixel{620, 620}})
                 for (const int width : {1, 2, 9}) Line(s, width, at, at);
         }},
        {"one long thin line",
         [](CanvasSurface& s) {
             s.Clear();
             s.SetPenColor(0x00808080);
             Line(s, 1, {3, 610}, {617, 15});
         }},
    };
}

// The changed tiles, as a region of their rectangles would hold them.
bool Holds(const Tiles& tiles, int x, int y) {
    bool holds = tiles.all;
    if (!holds)
        tiles.ForEachStretch([&](int left, int top, int width, int height) {
            holds = holds || (x >= left && x < left + width && y >= top && y < top + height);
        });
    return holds;
}
int Stretches(const Tiles& tiles) {
    int stretches = 0;
    tiles.ForEachStretch([&stretches](int, int, int, int) { ++stretches; });
    return stretches;
}
bool None(const Tiles& tiles) { return !tiles.all && Stretches(tiles) == 0; }
// Whether every stretch lies within a picture of `size`.
bool Within(const Tiles& tiles, PictureSize size) {
    bool within = true;
    tiles.ForEachStretch([&](int left, int top, int width, int height) {
        within = within && left >= 0 && top >= 0 && width > 0 && height > 0 && left + width <= size.width &&
                 top + height <= size.height;
    });
    return within;
}

struct RunsCase {
    const char* name;
    int count;
    int ticks;
    int runs;
    bool threeDFirst;
    bool walked;
};

class RunsTest : public ::testing::TestWithParam<RunsCase> {};

// A large frame is kept from the size of the frame before, so each surface
// draws a few frames of a running swarm; the pictures agree at every frame.
// The worker threads are eight whatever the machine, so that the runs are
// as many as the rows ask for.
TEST_P(RunsTest, RunsDrawWhatOneThreadDraws) {
    const RunsCase& c = GetParam();
    Swarm swarm = RunningSwarm(c.count, c.ticks);
    PictureSurface one;
    one.SetSharing(LineCanvas::kOneThread);
    PictureSurface shared;
    shared.SetSharing({.runs = c.runs, .threadsFrom = 0, .leastRun = 4096, .walkFrom = c.walked ? 0 : SIZE_MAX});
    tbb::task_arena eight(8);
    for (int frame = 0; frame < 3; ++frame) {
        for (const bool threeD : {c.threeDFirst, !c.threeDFirst}) {
            Draw(swarm, threeD, one);
            eight.execute([&] {
                Draw(swarm, threeD, shared);
                shared.Finish();
            });
            ASSERT_EQ(Differing(shared.Shown(), one.Shown()).size(), 0u) << "frame " << frame << ", 3D " << threeD;
        }
        swarm.Tick(false);
    }
    EXPECT_LT(Differing(one.Shown(), kBlack).size(), one.Shown().size()); // black lines drawn
}

// Without the 3D look a frame has 9 lines a swimmer, with it 27; the runs
// are cut by the size of the frame before. Three times the lines of the
// frame before are more than their room, which grows while runs are under
// way. The walk on the workers goes from the first frame of a new surface
// (whose pen starts 2 wide) on.
INSTANTIATE_TEST_SUITE_P(
    Frames, RunsTest,
    ::testing::Values(RunsCase{"HundredAtStartUpKeptInOneRun", 100, 12, 16, true, false},
                      RunsCase{"ThousandBunchedAtTheirHomesUpToSixRuns", 1000, 12, 16, true, false},
                      RunsCase{"ThousandSpreadOutUpToSixRuns", 1000, 300, 16, true, false},
                      RunsCase{"TwoThousandInTwoRuns", 2000, 40, 2, true, false},
                      RunsCase{"ThousandFramesGrowingThreefold", 1000, 40, 16, false, false},
                      RunsCase{"WalkedHundredInOneRun", 100, 12, 16, true, true},
                      RunsCase{"WalkedThousandBunchedAtTheirHomes", 1000, 12, 16, true, true},
                      RunsCase{"WalkedThousandSpreadOutFramesGrowingThreefold", 1000, 300, 16, false, true},
                      RunsCase{"WalkedThreeThousandInTwoRuns", 3000, 40, 2, true, true}),
    [](const ::testing::TestParamInfo<RunsCase>& info) { return std::string(info.param.name); });

struct PenCase {
    const char* name;
    bool threeD;
    int jumping;
};

class WalkedPenTest : public ::testing::TestWithParam<PenCase> {};

// A frame walked on the workers leaves the surface's pen and position as
// the operations one by one do: a line drawn after it with neither shows
// the same. The chunks of 256 swimmers at the end make no segment (every
// tail a run of jumps), so the position comes from a chunk further back;
// the 100 swimmers before them leave their lines above the picture, which
// moves the position all the same.
TEST_P(WalkedPenTest, AWalkedFrameLeavesThePenAsTheOperationsDo) {
    const PenCase& c = GetParam();
    // Level tails 3 units apart on a grid, the pen's widths of every swimmer
    // in sight, then the 100 above the picture, then the jumping ones.
    Swarm swarm;
    swarm.Rebuild("1100");
    const int count = swarm.Count();
    for (int i = 0; i < count; ++i)
        for (int age = 0; age < Tail::kLength; ++age)
            swarm.Tail().At(age, i) = {3.0f * static_cast<float>(i % 31) + 0.2f * age,
                                       3.0f * static_cast<float>(i / 31)};
    for (int i = count - c.jumping; i < count; ++i)
        for (int age = 0; age < Tail::kLength; ++age) swarm.Tail().At(age, i) = {15.0f * age, 50};
    for (int i = count - c.jumping - 100; i < count - c.jumping; ++i)
        for (int age = 0; age < Tail::kLength; ++age)
            swarm.Tail().At(age, i) = {static_cast<float>(i % 50) + age, -20};
    PictureSurface one;
    one.SetSharing(LineCanvas::kOneThread);
    PictureSurface walked;
    walked.SetSharing({.runs = 16, .threadsFrom = 0, .leastRun = 4096, .walkFrom = 0});
    const std::size_t room = std::size_t{c.threeD ? 27u : 9u} * static_cast<std::size_t>(count);
    tbb::task_arena eight(8);
    for (PictureSurface* surface : {&one, &walked}) {
        // Only the frame's first segment is drawn in this width; a chunk
        // after the first starts with the width the swimmer before it left.
        surface->SetPenWidth(9);
        eight.execute([&] {
            EXPECT_EQ(surface->Walks(room), surface == &walked);
            Draw(swarm, c.threeD, *surface);
        });
        surface->LineTo(kDc, 300, 200);
        surface->LineTo(kDc, 310, 600);
    }
    EXPECT_EQ(Differing(walked.Shown(), one.Shown()).size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Frames, WalkedPenTest,
                         ::testing::Values(PenCase{"ThreeDTheLastTwoChunksJumping", true, 512},
                                           PenCase{"FlatTheLastChunkJumping", false, 256},
                                           PenCase{"ThreeDNoneJumping", true, 0}),
                         [](const ::testing::TestParamInfo<PenCase>& info) { return std::string(info.param.name); });

// On a canvas that keeps lines for the end of the frame, reading the picture
// draws them, and a clear drops those not yet drawn.
TEST(LineCanvas, AFrameIsDrawnWhenItIsRead) {
    PictureSurface surface;
    surface.SetSharing({.runs = 16, .threadsFrom = 0, .leastRun = 4096});
    surface.SetPenColor(0);
    Line(surface, 3, {10, 10}, {20, 10});
    surface.Clear();
    Line(surface, 1, {30, 30}, {32, 30});
    EXPECT_EQ(Differing(surface.Shown(), Pattern()), (Pixels{{30, 30}, {31, 30}, {32, 30}}));
    // Lines after a finished frame go over it.
    Line(surface, 1, {30, 31}, {30, 31});
    surface.Finish();
    EXPECT_EQ(Differing(surface.Shown(), Pattern()).size(), 4u);
}

// A frame whose runs are under way is finished when it is read, and the
// canvas goes on from it; a clear at such a time leaves nothing of the frame.
TEST(LineCanvas, AFrameUnderWayIsFinishedOrClearedAway) {
    const Swarm swarm = RunningSwarm(1000, 40);
    PictureSurface one;
    one.SetSharing(LineCanvas::kOneThread);
    PictureSurface shared;
    shared.SetSharing({.runs = 16, .threadsFrom = 0, .leastRun = 4096});
    tbb::task_arena eight(8);
    eight.execute([&] {
        for (PictureSurface* surface : {&one, &shared}) {
            Draw(swarm, true, *surface);
            Draw(swarm, true, *surface); // kept: the frame before was large
        }
        EXPECT_TRUE(shared.Unfinished());
        EXPECT_EQ(Differing(shared.Shown(), one.Shown()).size(), 0u);
        Draw(swarm, false, shared);
        Draw(swarm, false, one);
        EXPECT_EQ(Differing(shared.Shown(), one.Shown()).size(), 0u);
        // A clear while the runs are under way: only the new frame shows.
        Draw(swarm, true, shared);
        EXPECT_TRUE(shared.Unfinished());
        Draw(swarm, false, shared);
        EXPECT_EQ(Differing(shared.Shown(), one.Shown()).size(), 0u);
    });
}

// A clear puts the background back only where the lines before it reached;
// whatever they were, the next frame looks as it does on a fresh canvas.
TEST(LineCanvas, AClearLeavesNothingOfAnyFrameBefore) {
    const std::vector<Frame> frames = FramesOfEveryShape();
    for (const Frame& last : frames) {
        PictureSurface fresh;
        last.draw(fresh);
        const Picture expected = fresh.Shown();
        for (const Frame& before : frames) {
            PictureSurface surface;
            before.draw(surface);
            before.draw(surface); // the first clear had nothing to put back
            last.draw(surface);
            EXPECT_EQ(Differing(surface.Shown(), expected).size(), 0u) << before.name << ", then " << last.name;
        }
    }
}

// Frames one after another, of every shape: the last shows as on a fresh
// canvas, and so does the same frame again.
TEST(LineCanvas, AClearLeavesNothingOfAChainOfFrames) {
    const std::vector<Frame> frames = FramesOfEveryShape();
    PictureSurface fresh;
    frames[5].draw(fresh);
    const Picture expected = fresh.Shown();

    PictureSurface surface;
    frames[0].draw(surface);
    frames[3].draw(surface);
    frames[5].draw(surface);
    EXPECT_EQ(Differing(surface.Shown(), expected).size(), 0u);
    frames[5].draw(surface);
    EXPECT_EQ(Differing(surface.Shown(), expected).size(), 0u);
}

// Frames kept for their end, or walked on the workers, draw with no note of
// where: the first frame drawn as it comes after them clears the whole picture.
TEST(LineCanvas, AClearAfterKeptFramesLeavesNothingOfThem) {
    const std::vector<Frame> frames = FramesOfEveryShape();
    const Frame& swarm = frames[0];
    PictureSurface fresh;
    frames[4].draw(fresh);
    const Picture expected = fresh.Shown();

    PictureSurface surface;
    // A frame after one of 1,000 lines or more is kept.
    surface.SetSharing({.runs = 1, .threadsFrom = 1000, .leastRun = SIZE_MAX});
    swarm.draw(surface);                             // as it comes
    swarm.draw(surface);                             // kept
    EXPECT_TRUE(surface.Unfinished());
    frames[3].draw(surface); // kept, as the frame before was large
    EXPECT_TRUE(surface.Unfinished());
    surface.Finish();
    frames[4].draw(surface); // as it comes: the frame before was small
    EXPECT_FALSE(surface.Unfinished());
    EXPECT_EQ(Differing(surface.Shown(), expected).size(), 0u);

    // A frame walked on the workers, and the next drawn as it comes.
    PictureSurface walking;
    walking.SetSharing({.runs = 8, .threadsFrom = SIZE_MAX, .leastRun = 1000, .walkFrom = 1000});
    tbb::task_arena eight(8);
    eight.execute([&] {
        frames[4].draw(walking);
        swarm.draw(walking);
        frames[4].draw(walking);
    });
    EXPECT_EQ(Differing(walking.Shown(), expected).size(), 0u);
}

// The changes taken after a frame hold every pixel that differs from the
// picture at the last take, whatever the frame before; small frames change
// little of it.
TEST(LineCanvas, TheChangesHoldEveryPixelThatChanged) {
    const std::vector<Frame> frames = FramesOfEveryShape();
    for (const Frame& before : frames) {
        for (const Frame& last : frames) {
            const std::string name = std::string(before.name) + ", then " + last.name;
            PictureSurface surface;
            EXPECT_TRUE(surface.TakeChangedTiles().all);
            EXPECT_TRUE(None(surface.TakeChangedTiles()));
            before.draw(surface);
            const Picture shown = surface.Shown();
            const Tiles first = surface.TakeChangedTiles();
            last.draw(surface);
            const Tiles changes = surface.TakeChangedTiles();
            for (const auto& [x, y] : Differing(surface.Shown(), shown))
                ASSERT_TRUE(Holds(changes, x, y)) << name << ": " << x << "," << y;
            // Within the picture.
            EXPECT_TRUE(Within(changes, kWindowPicture)) << name;
            if (before.name == frames[2].name && last.name == frames[2].name) {
                EXPECT_TRUE(None(changes));
            }
            if (before.name == frames[4].name) {
                EXPECT_EQ(Stretches(first), 4); // one tile in each corner
            }
        }
    }
    // A frame of dots after the same frame changes only their four corners.
    PictureSurface surface;
    frames[4].draw(surface);
    surface.TakeChangedTiles();
    frames[4].draw(surface);
    const Tiles corners = surface.TakeChangedTiles();
    EXPECT_FALSE(corners.all);
    EXPECT_EQ(Stretches(corners), 4);
    corners.ForEachStretch([](int, int, int width, int height) {
        EXPECT_LE(width, 16);
        EXPECT_LE(height, 8);
    });
}

// Lines kept for the end of the frame, or walked on the workers, go where
// they will: after them, and after the clear that follows them, the whole
// picture has changed.
TEST(LineCanvas, AfterKeptFramesAllHasChanged) {
    const std::vector<Frame> frames = FramesOfEveryShape();
    PictureSurface surface;
    PictureSurface& canvas = surface;
    // A frame after one of 1,000 lines or more is kept.
    canvas.SetSharing({.runs = 1, .threadsFrom = 1000, .leastRun = SIZE_MAX});
    frames[0].draw(surface);
    canvas.TakeChangedTiles();
    frames[0].draw(surface); // kept
    EXPECT_TRUE(canvas.TakeChangedTiles().all);
    frames[4].draw(surface); // kept, as the frame before was large
    EXPECT_TRUE(canvas.TakeChangedTiles().all);
    frames[4].draw(surface); // as it comes: the whole background back
    EXPECT_TRUE(canvas.TakeChangedTiles().all);
    frames[4].draw(surface);
    EXPECT_EQ(Stretches(canvas.TakeChangedTiles()), 4);

    // So it is after a frame walked on the workers.
    PictureSurface walking;
    PictureSurface& walked = walking;
    walked.SetSharing({.runs = 8, .threadsFrom = SIZE_MAX, .leastRun = 1000, .walkFrom = 1000});
    tbb::task_arena eight(8);
    eight.execute([&] {
        frames[4].draw(walking);
        walked.TakeChangedTiles();
        frames[0].draw(walking);
    });
    EXPECT_TRUE(walked.TakeChangedTiles().all);
    frames[4].draw(walking);
    EXPECT_TRUE(walked.TakeChangedTiles().all);
    frames[4].draw(walking);
    EXPECT_EQ(Stretches(walked.TakeChangedTiles()), 4);
}

// Lines over the whole of a picture of any size: round its edges, beyond it
// on both sides, short strokes along its diagonals and dots in its corners,
// the strokes and dots moving on with `step`. (A long line's pen box is
// large: short strokes leave tiles between them undrawn.)
void AcrossThePicture(CanvasSurface& s, int step) {
    const int right = s.Size().width - 1;
    const int bottom = s.Size().height - 1;
    s.SetPenColor(0x0000ff00);
    Line(s, 9, {0, 0}, {right, 0});
    Line(s, 8, {right, 0}, {right, bottom});
    Line(s, 7, {right, bottom}, {0, bottom});
    Line(s, 2, {0, bottom}, {0, 0});
    Line(s, 5, {-50, bottom / 2}, {right + 80, bottom / 2 + 1});
    for (int k = 0; k < 16; ++k) {
        const int x = right * k / 16 + 5 * step;
        const int y = bottom * k / 16 + 3 * step;
        Line(s, 3, {x, y}, {x + 12, y + 5});
        Line(s, 1, {right - x, y}, {right - x - 9, y + 7});
    }
    s.SetPenColor(0x00ff00ff);
    const int in = 9 * step;
    for (const Pixel at :
         {Pixel{in, in}, Pixel{right - in, in}, Pixel{in, bottom - in}, Pixel{right - in, bottom - in}})
        for (const int width : {1, 2, 9}) Line(s, width, at, at);
}

struct SizeCase {
    const char* name;
    PictureSize size;
};

class SizesTest : public ::testing::TestWithParam<SizeCase> {};

// On a picture of any size, frames kept in runs and frames walked on the
// workers show what one thread draws line by line as they come, frame after
// frame; and the changes of the frames drawn as they come (whose clears put
// back only the tiles drawn) hold every pixel that changed.
TEST_P(SizesTest, EveryWayDrawsWhatOneThreadDraws) {
    const PictureSize size = GetParam().size;
    Swarm swarm = RunningSwarm(3000, 40);
    PictureSurface one(size);
    one.SetSharing(LineCanvas::kOneThread);
    PictureSurface kept(size);
    kept.SetSharing({.runs = 16, .threadsFrom = 0, .leastRun = 4096, .walkFrom = SIZE_MAX});
    PictureSurface walked(size);
    walked.SetSharing({.runs = 16, .threadsFrom = 0, .leastRun = 4096, .walkFrom = 0});
    tbb::task_arena eight(8);
    for (int frame = 0; frame < 2; ++frame) {
        for (const bool threeD : {true, false}) {
            const auto draw = [&](CanvasSurface& s) {
                Draw(swarm, threeD, s);
                AcrossThePicture(s, 2 * frame + (threeD ? 0 : 1));
            };
            const Picture before = one.Shown();
            one.TakeChangedTiles();
            draw(one);
            const Tiles changes = one.TakeChangedTiles();
            EXPECT_FALSE(changes.all);
            EXPECT_TRUE(Within(changes, size));
            for (const auto& [x, y] : Differing(one.Shown(), before, size.width))
                ASSERT_TRUE(Holds(changes, x, y)) << x << "," << y << ", frame " << frame << ", 3D " << threeD;
            eight.execute([&] {
                draw(kept);
                draw(walked);
            });
            EXPECT_TRUE(walked.Walks(27 * 3000));
            ASSERT_EQ(Differing(kept.Shown(), one.Shown(), size.width).size(), 0u) << "frame " << frame;
            ASSERT_EQ(Differing(walked.Shown(), one.Shown(), size.width).size(), 0u) << "frame " << frame;
        }
        swarm.Tick(false);
    }
    // The far corner is drawn on (the edges' lines); on a picture larger than the pens, the
    // background shows between the lines.
    const Picture background = Pattern(size);
    const std::size_t corner = one.Shown().size() - 1;
    EXPECT_NE(one.Shown()[corner], background[corner]);
    if (size.width > 20 && size.height > 20) {
        EXPECT_LT(Differing(one.Shown(), background, size.width).size(), background.size());
    }
}

// Wider than 64 tiles, a tile row takes more than one word.
INSTANTIATE_TEST_SUITE_P(Pictures, SizesTest,
                         ::testing::Values(SizeCase{"TheWindows", kWindowPicture}, SizeCase{"Screen", {1920, 1080}},
                                           SizeCase{"JustOverAWordOfTiles", {1025, 70}},
                                           SizeCase{"TallAndNarrow", {300, 700}},
                                           SizeCase{"SmallerThanATile", {13, 5}}, SizeCase{"OnePixel", {1, 1}}),
                         [](const ::testing::TestParamInfo<SizeCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace rivuly
