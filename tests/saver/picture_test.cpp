#include "saver/picture.h"

#include <gtest/gtest.h>

#include <QImage>

#include <string>
#include <vector>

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

// A large swarm, ticked tile by tile over the threads (from 2048 swimmers).
// Under a sanitizer, whose checks make each of the 245 ticks several times as
// long, it has fewer swimmers, still on that pass, and frames the canvas
// still draws the same ways: flat, kept in one run; in 3D, walked on the
// workers (over 32768 lines).
#ifdef RIVULY_SANITIZED
constexpr const char* kLargeSwarm = "2100";
#else
constexpr const char* kLargeSwarm = "3000";
#endif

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
    ASSERT_EQ(session.Run(std::string("load ") + kLargeSwarm), TraceSession::Outcome::kDone);
    swarm.Load(kLargeSwarm);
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
        picture.Draw(swarm, frame.threeD);
        ASSERT_EQ(picture.Image().size(), window.Image().size());
        EXPECT_EQ(Differing(picture.Image(), window.Image()), 0)
            << "after " << frame.ticks << " ticks, 3D " << frame.threeD;
    }
    EXPECT_FALSE(printed.empty());
}

// Two swimmers, each with one segment on the picture: swimmer 0 its head
// segment from (30, 50) to (32, 53), swimmer 1 segment 7 from (75, 20) to
// (70, 25). Their other points lie far off the picture, where a tail jumps.
Swarm TwoSegments() {
    Swarm swarm;
    swarm.Rebuild("2");
    constexpr TailPoint kFar{-500, -500};
    for (int age = 0; age < Tail::kLength; ++age) {
        swarm.Tail().At(age, 0) = age == 0 ? TailPoint{30, 50} : age == 1 ? TailPoint{32, 53} : kFar;
        swarm.Tail().At(age, 1) = age == 5 ? TailPoint{75, 20} : age == 6 ? TailPoint{70, 25} : kFar;
    }
    swarm.Swimmers()[0].color = 0x0000ff; // red
    swarm.Swimmers()[1].color = 0x00ff00; // green
    return swarm;
}

// The frame at the window's own pixels: each point scaled and placed, the
// shadow's offset and the pens grown with the picture, drawn by the
// renderer's rule at that size. The segments are worked out by hand from
// the map's rule (pixel_map.h); the pen of a fresh picture is its scaled 2.
TEST(WindowPicture, DrawsTheFrameAtTheWindowsPixels) {
    struct FrameCase {
        int width, height;
        bool threeD;
        // swimmer 0's and swimmer 1's segment in each pass; the shadow and
        // the centre line only in 3D
        Segment shadow[2], main[2], centre[2];
    };
    const FrameCase cases[] = {
        // Scale 1080 / 621 from column 420: the pens 3 and 5 to 5 and 9,
        // the shadow 1.74 pixels off.
        {1920, 1080, false, {}, {{745, 535, 766, 567, 5}, {1231, 214, 1177, 267, 9}}, {}},
        {1920, 1080, true, {{746, 537, 768, 569, 3}, {1233, 216, 1179, 269, 9}},
         {{745, 535, 766, 567, 5}, {1231, 214, 1177, 267, 9}}, {{745, 535, 766, 567, 2}, {1231, 214, 1177, 267, 3}}},
        // Twice the window: the shadow 2 off, every pen doubled.
        {1242, 1242, true, {{375, 617, 400, 654, 4}, {935, 248, 873, 310, 10}},
         {{373, 615, 398, 652, 6}, {933, 246, 871, 308, 10}}, {{373, 615, 398, 652, 2}, {933, 246, 871, 308, 4}}},
        {3840, 2160, true, {{1493, 1073, 1536, 1137, 7}, {2466, 431, 2358, 538, 17}},
         {{1489, 1070, 1532, 1134, 10}, {2463, 428, 2354, 535, 17}},
         {{1489, 1070, 1532, 1134, 3}, {2463, 428, 2354, 535, 7}}},
        // Smaller than the window, from row 350: pens of 1 and 2.
        {300, 1001, false, {}, {{90, 499, 96, 507, 1}, {225, 409, 210, 424, 2}}, {}},
        {64, 64, false, {}, {{19, 32, 21, 34, 1}, {48, 13, 45, 16, 1}}, {}},
    };
    const Swarm swarm = TwoSegments();
    for (const FrameCase& c : cases) {
        WindowPicture picture(QImage(), c.width, c.height);
        picture.Draw(swarm, c.threeD);

        QImage expected(c.width, c.height, QImage::Format_RGB32);
        expected.fill(RasterSurface::kBackgroundColor);
        const PixelRows rows{reinterpret_cast<std::uint32_t*>(expected.bits()), expected.bytesPerLine() / 4, c.width,
                             0, c.height - 1};
        constexpr std::uint32_t kBlack = 0xff000000u;
        if (c.threeD) for (const Segment& s : c.shadow) FillSegment(s, kBlack, rows);
        FillSegment(c.main[0], 0xffff0000u, rows);
        FillSegment(c.main[1], 0xff00ff00u, rows);
        if (c.threeD) for (const Segment& s : c.centre) FillSegment(s, kBlack, rows);
        EXPECT_EQ(Differing(picture.Image(), expected), 0) << c.width << " x " << c.height << " 3D " << c.threeD;
        EXPECT_NE(picture.Image(), WindowPicture(QImage(), c.width, c.height).Image()) << "nothing drawn";
    }
}

// The water fills any window, the photograph from its top-left corner
// scaled by the longer side; a clear puts it back where lines were.
TEST(WindowPicture, TheWaterFillsTheWindowAndComesBackAtAClear) {
    const QImage photo = Photo().convertToFormat(QImage::Format_RGB32);
    WindowPicture small(photo, 621, 621);
    EXPECT_EQ(small.Image(), photo.copy(0, 0, 621, 621));

    const Swarm swarm = TwoSegments();
    for (const QSize size : {QSize(1920, 1080), QSize(700, 3000), QSize(64, 64)}) {
        WindowPicture picture(photo, size.width(), size.height());
        ASSERT_EQ(picture.Image().size(), size);
        const QImage water = picture.Image().copy();
        int background = 0;
        for (int y = 0; y < size.height(); y += 7)
            for (int x = 0; x < size.width(); x += 7)
                background += picture.Image().pixel(x, y) == RasterSurface::kBackgroundColor;
        EXPECT_EQ(background, 0) << "the water leaves a gap at " << size.width() << " x " << size.height();

        picture.Draw(swarm, false);
        EXPECT_GT(Differing(picture.Image(), water), 0);
        picture.TakeChanges();
        picture.Draw(Swarm(), false);
        EXPECT_EQ(Differing(picture.Image(), water), 0);
        EXPECT_FALSE(picture.TakeChangedRect().isEmpty());
    }
}

// A resize makes the picture the window's new size, all of it to be shown.
TEST(WindowPicture, AResizeChangesAllOfIt) {
    WindowPicture picture(Photo(), 800, 600);
    picture.TakeChanges();
    EXPECT_TRUE(picture.TakeChangedRect().isEmpty());
    picture.Resize(1024, 300);
    EXPECT_EQ(picture.Image().size(), QSize(1024, 300));
    EXPECT_EQ(picture.TakeChangedRect(), QRect(0, 0, 1024, 300));
    EXPECT_EQ(picture.Map(), PixelMap::For({1024, 300}));
}

// A store as the X server's shared memory is one: it lends memory of each
// size asked for, and takes what the picture holds when Settle is called
// for what the reader has read. The picture must not have changed a pixel
// of it since the last frame the reader was given.
class ReadingStore : public PixelStore {
public:
    std::uint32_t* Lend(int width, int height) override {
        lent.push_back(QSize(width, height));
        memory_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0xdeadbeefu);
        read_.clear();
        return memory_.data();
    }
    void Settle() override {
        ++settled;
        EXPECT_TRUE(read_.empty() || read_ == memory_) << "the picture changed pixels the reader was reading";
    }
    // The reader takes the picture's pixels, as a put names them.
    void Read() { read_ = memory_; }
    const std::uint32_t* Memory() const { return memory_.data(); }

    std::vector<QSize> lent;
    int settled = 0;

private:
    std::vector<std::uint32_t> memory_;
    std::vector<std::uint32_t> read_;
};

// With a store, the picture lies in the memory it lends (new memory of the
// new size at a resize) and is, frame after frame, the picture without one,
// bit for bit; before each frame changes a pixel, the store is settled.
TEST(WindowPicture, DrawsInTheMemoryAStoreLendsAndSettlesItFirst) {
    const QImage photo = Photo();
    ReadingStore store;
    WindowPicture lent(photo, 640, 400, &store);
    WindowPicture own(photo, 640, 400);
    ASSERT_EQ(store.lent, std::vector<QSize>{QSize(640, 400)});
    EXPECT_EQ(lent.Image().constBits(), reinterpret_cast<const uchar*>(store.Memory()));
    EXPECT_EQ(lent.Image(), own.Image()) << "the water";

    Swarm swarm;
    swarm.Load("300");
    int frames = 0;
    for (const QSize size : {QSize(640, 400), QSize(333, 777)}) {
        if (size != lent.Image().size()) {
            lent.Resize(size.width(), size.height());
            own.Resize(size.width(), size.height());
            EXPECT_EQ(store.lent.back(), size);
            EXPECT_EQ(lent.Image().constBits(), reinterpret_cast<const uchar*>(store.Memory()));
        }
        for (int n = 0; n < 5; ++n) {
            store.Read();
            swarm.Tick(false);
            lent.Draw(swarm, n % 2 == 1);
            own.Draw(swarm, n % 2 == 1);
            ++frames;
            EXPECT_EQ(store.settled, frames);
            EXPECT_EQ(Differing(lent.Image(), own.Image()), 0) << size.width() << " x " << size.height() << ", frame " << n;
        }
    }
    EXPECT_EQ(store.lent.size(), 2u);
}

// A store with nothing to lend leaves the picture its own pixels.
TEST(WindowPicture, KeepsItsOwnPixelsWhereTheStoreLendsNone) {
    struct NoStore : PixelStore {
        std::uint32_t* Lend(int, int) override { return nullptr; }
        void Settle() override {}
    } store;
    WindowPicture picture(Photo(), 200, 100, &store);
    WindowPicture own(Photo(), 200, 100);
    Swarm swarm;
    swarm.Load("50");
    picture.Draw(swarm, false);
    own.Draw(swarm, false);
    EXPECT_EQ(picture.Image(), own.Image());
    EXPECT_FALSE(picture.Image().isNull());
}

} // namespace
} // namespace rivuly::saver
