#include "saver/picture.h"

#include <gtest/gtest.h>

#include <QImage>

#include <string>

#include "render/draw.h"
#include "render/line_raster.h"
#include "render/qt/raster_surface.h"
#include "tools/trace_session.h"

namespace rivuly::saver {
namespace {

QImage Photo() {
    const QImage photo(QStringLiteral(":/water.jpg"));
    EXPECT_FALSE(photo.isNull()) << "the built-in photograph did not load";
    return photo;
}

// How many pixels of two pictures of one size differ.
long Differing(const QImage& a, const QImage& b) {
    long differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* rowA = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* rowB = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) differing += (rowA[x] & 0xffffff) != (rowB[x] & 0xffffff);
    }
    return differing;
}

// A frame's operations as swarm-trace printed them, made again on the
// window's own surface.
void Replay(const std::vector<Operation>& operations, RasterSurface& surface) {
    DeviceContext dc;
    for (const Operation& op : operations) {
        switch (op.kind) {
        case Operation::Kind::kClear: surface.Clear(); break;
        case Operation::Kind::kDeviceContext: dc = surface.GetDeviceContext(); break;
        case Operation::Kind::kPenColor: surface.SetPenColor(static_cast<std::uint32_t>(op.value)); break;
        case Operation::Kind::kPenWidth: surface.SetPenWidth(static_cast<int>(op.value)); break;
        case Operation::Kind::kMoveTo: surface.MoveTo(dc, op.x, op.y); break;
        case Operation::Kind::kLineTo: surface.LineTo(dc, op.x, op.y); break;
        }
    }
    surface.Finish();
}

// At 621 x 621 the saver's frames are swarm-trace's, replayed on the
// window's surface, pixel for pixel: flat and 3D, walls of both kinds,
// a large swarm whose tails wrap, and the pen carried from frame to frame.
TEST(WindowPicture, At621IsTheWindowsFrameOfTheTraceSession) {
    const QImage photo = Photo();
    std::string printed;
    TraceSession session([&printed](std::string_view text) { printed += text; },
                         [](std::string_view text) { ADD_FAILURE() << text; });
    RasterSurface window(photo);
    Swarm swarm;
    WindowPicture picture(photo, 621, 621);
    ASSERT_EQ(session.Run("load 3000"), TraceSession::Outcome::kDone);
    swarm.Load("3000");
    ASSERT_EQ(session.Run("noise 60"), TraceSession::Outcome::kDone);
    swarm.SetNoise("60");

    struct Frame {
        int ticks;
        bool threeD;
        bool bounce;
    };
    for (const Frame frame : {Frame{1, false, false}, Frame{40, true, false}, Frame{1, true, true},
                              Frame{200, false, true}, Frame{3, true, false}}) {
        for (int wall = 1; wall <= 4; ++wall)
            session.Run("block " + std::to_string(wall) + (frame.bounce ? " 1" : " 0"));
        swarm.Blocked.fill(frame.bounce);
        session.Run("tick 0 " + std::to_string(frame.ticks));
        for (int n = 0; n < frame.ticks; ++n) swarm.Tick(false);
        session.Run(frame.threeD ? "draw 1" : "draw 0");
        Replay(session.Surface().Operations(), window);
        Draw(swarm, frame.threeD, picture);
        ASSERT_EQ(picture.Image().size(), window.Image().size());
        EXPECT_EQ(Differing(picture.Image(), window.Image()), 0)
            << "after " << frame.ticks << " ticks, 3D " << frame.threeD;
    }
    EXPECT_FALSE(printed.empty());
}

struct PlacementCase {
    int width, height;
    double scale;
    int left, top;
};

class PlacementFor : public testing::TestWithParam<PlacementCase> {};

TEST_P(PlacementFor, FitsTheShorterSideCentred) {
    const PlacementCase c = GetParam();
    const Placement place = Placement::For(c.width, c.height);
    EXPECT_DOUBLE_EQ(place.scale, c.scale);
    EXPECT_EQ(place.left, c.left);
    EXPECT_EQ(place.top, c.top);
}

INSTANTIATE_TEST_SUITE_P(Sizes, PlacementFor,
                         testing::Values(PlacementCase{621, 621, 1, 0, 0},
                                         PlacementCase{1920, 1080, 1080 / 621.0, 420, 0},
                                         PlacementCase{3840, 2160, 2160 / 621.0, 840, 0},
                                         PlacementCase{64, 64, 64 / 621.0, 0, 0},
                                         PlacementCase{300, 1001, 300 / 621.0, 0, 350},
                                         PlacementCase{1242, 621, 1, 310, 0}));

// A line of the window's picture lands where the placement puts it, its
// ends and its width scaled and rounded, drawn by the renderer's rule at
// the window's pixels.
TEST(WindowPicture, DrawsEachLineScaledAtTheWindowsPixels) {
    struct LineCase {
        int width, height;
        Segment picture; // in the 621-pixel picture
        Segment window;  // as the window's pixels must show it
    };
    const LineCase cases[] = {
        {1242, 1242, {10, 20, 300, 25, 3}, {20, 40, 600, 50, 6}},
        {1242, 621, {10, 20, 300, 25, 3}, {320, 20, 610, 25, 3}},
        {1920, 1080, {100, 100, 101, 400, 1}, {594, 174, 596, 696, 2}},
        {64, 100, {0, 600, 620, 0, 9}, {0, 18 + 62, 64, 18, 1}},
        {2000, 1000, {-40, 610, 700, 650, 5}, {500 - 64, 982, 500 + 1127, 1047, 8}},
    };
    for (const LineCase& c : cases) {
        WindowPicture picture(QImage(), c.width, c.height);
        picture.Clear();
        picture.SetPenColor(0x0000ff);
        picture.SetPenWidth(c.picture.width);
        picture.MoveTo({}, c.picture.x0, c.picture.y0);
        picture.LineTo({}, c.picture.x1, c.picture.y1);

        QImage expected(c.width, c.height, QImage::Format_RGB32);
        expected.fill(RasterSurface::kBackgroundColor);
        const PixelRows rows{reinterpret_cast<std::uint32_t*>(expected.bits()), expected.bytesPerLine() / 4, c.width,
                             0, c.height - 1};
        FillSegment(c.window, 0xffff0000u, rows);
        EXPECT_EQ(Differing(picture.Image(), expected), 0) << c.width << " x " << c.height;
        EXPECT_NE(picture.Image(), WindowPicture(QImage(), c.width, c.height).Image()) << "nothing drawn";
    }
}

// The water fills any window, the photograph from its top-left corner
// scaled by the longer side; a clear puts it back where lines were.
TEST(WindowPicture, TheWaterFillsTheWindowAndComesBackAtAClear) {
    const QImage photo = Photo().convertToFormat(QImage::Format_RGB32);
    WindowPicture small(photo, 621, 621);
    EXPECT_EQ(small.Image(), photo.copy(0, 0, 621, 621));

    for (const QSize size : {QSize(1920, 1080), QSize(700, 3000), QSize(64, 64)}) {
        WindowPicture picture(photo, size.width(), size.height());
        ASSERT_EQ(picture.Image().size(), size);
        const QImage water = picture.Image().copy();
        int background = 0;
        for (int y = 0; y < size.height(); y += 7)
            for (int x = 0; x < size.width(); x += 7)
                background += picture.Image().pixel(x, y) == RasterSurface::kBackgroundColor;
        EXPECT_EQ(background, 0) << "the water leaves a gap at " << size.width() << " x " << size.height();

        picture.SetPenWidth(9);
        picture.MoveTo({}, 0, 0);
        picture.LineTo({}, 621, 621);
        EXPECT_GT(Differing(picture.Image(), water), 0);
        picture.TakeChanges();
        picture.Clear();
        EXPECT_EQ(Differing(picture.Image(), water), 0);
        EXPECT_FALSE(picture.TakeChanges().isEmpty());
    }
}

// A resize makes the picture the window's new size, all of it to be shown.
TEST(WindowPicture, AResizeChangesAllOfIt) {
    WindowPicture picture(Photo(), 800, 600);
    picture.TakeChanges();
    EXPECT_TRUE(picture.TakeChanges().isEmpty());
    picture.Resize(1024, 300);
    EXPECT_EQ(picture.Image().size(), QSize(1024, 300));
    EXPECT_EQ(picture.TakeChanges(), QRect(0, 0, 1024, 300));
    EXPECT_DOUBLE_EQ(picture.Place().scale, 300 / 621.0);
}

} // namespace
} // namespace rivuly::saver
