// oneTBB before Qt: Qt defines `emit` as a macro, and oneTBB uses the word.
#include <tbb/task_arena.h>

#include <QImage>
#include <QPoint>
#include <QTest>
#include <algorithm>
#include <climits>
#include <memory>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "model/swarm.h"
#include "render/draw.h"
#include "render/painter_surface.h"
#include "render/raster_surface.h"

using rivuly::RasterSurface;

namespace {

using Pixels = std::set<std::pair<int, int>>; // (x, y)

constexpr QRgb kBlack = 0xff000000;
const rivuly::DeviceContext kDc{1};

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
rivuly::Swarm TwoTails(float y1, float y2) {
    rivuly::Swarm swarm;
    swarm.Rebuild("2");
    swarm.Swimmers()[0].color = 0x000000ff;
    swarm.Swimmers()[1].color = 0x00ff0000;
    for (int age = 0; age < rivuly::Tail::kLength; ++age) {
        swarm.Tail().At(age, 0) = {20.0f + 2 * age, y1};
        swarm.Tail().At(age, 1) = {20.0f + 2 * age, y2};
    }
    return swarm;
}

// A swarm as the window runs it: loaded with the default jitter, then stepped.
rivuly::Swarm RealSwarm(int count, int ticks) {
    rivuly::Swarm swarm;
    swarm.Load(std::to_string(count));
    for (int n = 0; n < ticks; ++n) swarm.Tick(false);
    return swarm;
}

// Frames of very different shapes, each starting with its clear. Each sets
// its pen first, so that it looks the same whatever frame came before.
struct Frame {
    const char* name;
    std::function<void(RasterSurface&)> draw;
};

std::vector<Frame> FramesOfEveryShape() {
    const auto swarm = std::make_shared<rivuly::Swarm>(RealSwarm(100, 300));
    return {
        {"a swarm, 3D",
         [swarm](RasterSurface& s) {
             s.SetPenWidth(1);
             rivuly::Draw(*swarm, true, s);
         }},
        {"a swarm, flat", [swarm](RasterSurface& s) { rivuly::Draw(*swarm, false, s); }},
        {"nothing", [](RasterSurface& s) { s.Clear(); }},
        {"the edges and beyond",
         [](RasterSurface& s) {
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
         [](RasterSurface& s) {
             s.Clear();
             s.SetPenColor(0x00ff00ff);
             for (const QPoint at : {QPoint(0, 0), QPoint(620, 0), QPoint(0, 620), QPoint(620, 620)})
                 for (const int width : {1, 2, 9}) Line(s, width, at, at);
         }},
        {"one long thin line",
         [](RasterSurface& s) {
             s.Clear();
             s.SetPenColor(0x00808080);
             Line(s, 1, {3, 610}, {617, 15});
         }},
    };
}

} // namespace

class RasterSurfaceTest : public QObject {
    Q_OBJECT

private slots:
    void withoutAPictureShowsThePaleGreen();
    void clearBringsThePictureBack();
    void aSmallPictureLeavesTheRestPaleGreen();
    void oddWidthCoversThePixelsWithinHalfItsWidth_data();
    void oddWidthCoversThePixelsWithinHalfItsWidth();
    void levelAndUprightLinesAreWidthPixelsAcross_data();
    void levelAndUprightLinesAreWidthPixelsAcross();
    void zeroLengthLeavesARoundDot_data();
    void zeroLengthLeavesARoundDot();
    void aFreshSurfaceDrawsTwoPixelsWide();
    void widthOneIsAPlainLine_data();
    void widthOneIsAPlainLine();
    void farEndsAreClipped();
    void laterSwimmerCoversEarlier();
    void threeDLook();
    void aWrapLeavesAGap();
    void runsDrawWhatOneThreadDraws_data();
    void runsDrawWhatOneThreadDraws();
    void aWalkedFrameLeavesThePenAsTheOperationsDo_data();
    void aWalkedFrameLeavesThePenAsTheOperationsDo();
    void aFrameIsDrawnWhenItIsRead();
    void aCopyGoesOnFromTheFrameUnderWay();
    void aClearLeavesNothingOfAnyFrameBefore();
    void aClearAfterKeptFramesLeavesNothingOfThem();
    void aCopyClearsWhatTheSurfaceDrew();
    void theChangesHoldEveryPixelThatChanged();
    void afterKeptFramesAllHasChanged();
    void agreesWithQPainter();
};

void RasterSurfaceTest::withoutAPictureShowsThePaleGreen() {
    RasterSurface surface;
    QCOMPARE(surface.Image().size(), QSize(621, 621));
    QVERIFY(Painted(surface.Image()).empty());
    QCOMPARE(surface.Image().pixel(0, 0), qRgb(192, 255, 192));
}

void RasterSurfaceTest::clearBringsThePictureBack() {
    const QImage picture = Pattern(804, 804);
    RasterSurface surface(picture);
    const QImage expected = picture.copy(0, 0, 621, 621);
    QCOMPARE(surface.Image(), expected);

    surface.SetPenColor(0x000000ff);
    Line(surface, 9, {10, 10}, {600, 600});
    Line(surface, 1, {0, 620}, {620, 0});
    QVERIFY(surface.Image() != expected);
    surface.Clear();
    QCOMPARE(surface.Image(), expected);
}

void RasterSurfaceTest::aSmallPictureLeavesTheRestPaleGreen() {
    RasterSurface surface(Pattern(300, 200));
    surface.SetPenColor(0);
    Line(surface, 5, {0, 0}, {620, 620});
    surface.Clear();
    const QImage& image = surface.Image();
    QCOMPARE(image.pixel(299, 199), qRgb(299 % 256, 199, 64));
    QCOMPARE(image.pixel(300, 0), RasterSurface::kBackgroundColor);
    QCOMPARE(image.pixel(0, 200), RasterSurface::kBackgroundColor);
    QCOMPARE(image.pixel(620, 620), RasterSurface::kBackgroundColor);
}

void RasterSurfaceTest::oddWidthCoversThePixelsWithinHalfItsWidth_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("to");
    QTest::newRow("9 level") << 9 << QPoint(100, 100) << QPoint(140, 100);
    QTest::newRow("9 upright") << 9 << QPoint(300, 340) << QPoint(300, 310);
    QTest::newRow("9 diagonal") << 9 << QPoint(200, 200) << QPoint(230, 230);
    QTest::newRow("9 steep") << 9 << QPoint(405, 50) << QPoint(398, 91);
    QTest::newRow("9 shallow") << 9 << QPoint(500, 400) << QPoint(440, 411);
    QTest::newRow("3 shallow") << 3 << QPoint(500, 400) << QPoint(440, 411);
    QTest::newRow("5 at the edge") << 5 << QPoint(-2, 1) << QPoint(20, 0);
}

// The pen's disc swept along the segment: every pixel whose centre lies
// within half the width of it (4.5 for width 9), and not one outside its
// round ends.
void RasterSurfaceTest::oddWidthCoversThePixelsWithinHalfItsWidth() {
    QFETCH(int, width);
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    RasterSurface surface;
    surface.SetPenColor(0);
    Line(surface, width, from, to);

    Pixels expected;
    const double radius2 = width * width / 4.0;
    for (int y = 0; y < 621; ++y)
        for (int x = 0; x < 621; ++x)
            if (Distance2(x, y, from, to) <= radius2) expected.insert({x, y});
    QCOMPARE(Painted(surface.Image()), expected);
    for (const auto& [x, y] : expected) QCOMPARE(surface.Image().pixel(x, y), kBlack);
}

void RasterSurfaceTest::levelAndUprightLinesAreWidthPixelsAcross_data() {
    QTest::addColumn<int>("width");
    for (int width = 1; width <= 9; ++width) QTest::addRow("width %d", width) << width;
}

void RasterSurfaceTest::levelAndUprightLinesAreWidthPixelsAcross() {
    QFETCH(int, width);
    RasterSurface surface;
    surface.SetPenColor(0);
    Line(surface, width, {100, 100}, {200, 100});
    Line(surface, width, {400, 300}, {400, 500});
    int rows = 0, columns = 0, ends = 0;
    for (int y = 80; y <= 120; ++y) rows += surface.Image().pixel(150, y) == kBlack;
    for (int x = 380; x <= 420; ++x) columns += surface.Image().pixel(x, 400) == kBlack;
    // The ends reach half the width beyond the end points.
    for (int x = 80; x <= 220; ++x) ends += surface.Image().pixel(x, 100) == kBlack;
    QCOMPARE(rows, width);
    QCOMPARE(columns, width);
    QCOMPARE(ends, 101 + 2 * (width / 2) - (width % 2 == 0 ? 1 : 0));
}

void RasterSurfaceTest::zeroLengthLeavesARoundDot_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("pixels"); // how many the dot covers
    QTest::newRow("1") << 1 << 1;
    QTest::newRow("2") << 2 << 4;
    QTest::newRow("3") << 3 << 9;
    QTest::newRow("4") << 4 << 12;
    QTest::newRow("5") << 5 << 21;
    QTest::newRow("8") << 8 << 52;
    QTest::newRow("9") << 9 << 69;
}

void RasterSurfaceTest::zeroLengthLeavesARoundDot() {
    QFETCH(int, width);
    QFETCH(int, pixels);
    RasterSurface surface;
    surface.SetPenColor(0);
    Line(surface, width, {50, 60}, {50, 60});
    const Pixels dot = Painted(surface.Image());
    QCOMPARE(int(dot.size()), pixels);
    int left = INT_MAX, right = INT_MIN, top = INT_MAX, bottom = INT_MIN;
    for (const auto& [x, y] : dot) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
    }
    QCOMPARE(right - left + 1, width);
    QCOMPARE(bottom - top + 1, width);
    QVERIFY(dot.count({50, 60}));
    // Round: the same under a quarter turn about the dot's centre.
    for (const auto& [x, y] : dot) QVERIFY(dot.count({left + (bottom - y), top + (x - left)}));
}

void RasterSurfaceTest::aFreshSurfaceDrawsTwoPixelsWide() {
    RasterSurface surface;
    surface.SetPenColor(0);
    surface.MoveTo(kDc, 10, 10);
    surface.LineTo(kDc, 10, 10);
    QCOMPARE(Painted(surface.Image()), (Pixels{{9, 9}, {10, 9}, {9, 10}, {10, 10}}));
}

void RasterSurfaceTest::widthOneIsAPlainLine_data() {
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("to");
    QTest::newRow("right") << QPoint(10, 10) << QPoint(30, 10);
    QTest::newRow("left and down") << QPoint(60, 10) << QPoint(20, 27);
    QTest::newRow("diagonal") << QPoint(5, 5) << QPoint(25, 25);
    QTest::newRow("steep up") << QPoint(100, 90) << QPoint(93, 40);
    QTest::newRow("steep down") << QPoint(93, 40) << QPoint(100, 90);
}

// One pixel for every column of a shallow line (every row of a steep one),
// the pixels touching each other, from end to end.
void RasterSurfaceTest::widthOneIsAPlainLine() {
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    RasterSurface surface;
    surface.SetPenColor(0);
    Line(surface, 1, from, to);
    const Pixels line = Painted(surface.Image());
    const bool shallow = std::abs(to.x() - from.x()) >= std::abs(to.y() - from.y());
    const int major = shallow ? std::abs(to.x() - from.x()) : std::abs(to.y() - from.y());
    QCOMPARE(int(line.size()), major + 1);
    QVERIFY(line.count({from.x(), from.y()}));
    QVERIFY(line.count({to.x(), to.y()}));
    std::set<int> steps;
    for (const auto& [x, y] : line) {
        steps.insert(shallow ? x : y);
        // Each pixel is the nearest to the line on its column (row).
        const double dx = to.x() - from.x(), dy = to.y() - from.y();
        const double off = shallow ? from.y() + (x - from.x()) * dy / dx - y : from.x() + (y - from.y()) * dx / dy - x;
        QVERIFY2(std::abs(off) <= 0.5, qPrintable(QString("%1,%2").arg(x).arg(y)));
    }
    QCOMPARE(int(steps.size()), major + 1);
}

void RasterSurfaceTest::farEndsAreClipped() {
    RasterSurface surface;
    surface.SetPenColor(0);
    Line(surface, 1, {INT_MIN, INT_MIN}, {INT_MAX, INT_MAX});
    Pixels diagonal;
    for (int i = 0; i < 621; ++i) diagonal.insert({i, i});
    QCOMPARE(Painted(surface.Image()), diagonal);

    surface.Clear();
    Line(surface, 5, {-2000000000, 300}, {2000000000, 300});
    Line(surface, 9, {-100, -100}, {-50, -20}); // wholly outside
    Line(surface, 9, {INT_MAX, INT_MIN}, {INT_MAX, INT_MIN});
    Pixels band;
    for (int y = 298; y <= 302; ++y)
        for (int x = 0; x < 621; ++x) band.insert({x, y});
    QCOMPARE(Painted(surface.Image()), band);
}

void RasterSurfaceTest::laterSwimmerCoversEarlier() {
    // Swimmer 2 one unit below swimmer 1: its band overlaps the lower half of 1's.
    const rivuly::Swarm swarm = TwoTails(40, 40.5f);
    RasterSurface surface;
    rivuly::Draw(swarm, false, surface);
    const QImage& image = surface.Image();
    // Column 143 lies in segment 3 of both, width 9: swimmer 1 covers rows
    // 242 to 250 (y 246), swimmer 2 rows 245 to 253 (y 249.075, pixel 249).
    for (int y = 242; y <= 244; ++y) QCOMPARE(image.pixel(143, y), qRgb(255, 0, 0));
    for (int y = 245; y <= 253; ++y) QCOMPARE(image.pixel(143, y), qRgb(0, 0, 255));
    QCOMPARE(image.pixel(143, 241), RasterSurface::kBackgroundColor);
    QCOMPARE(image.pixel(143, 254), RasterSurface::kBackgroundColor);
}

void RasterSurfaceTest::threeDLook() {
    const rivuly::Swarm swarm = TwoTails(40, 90);
    RasterSurface surface;
    rivuly::Draw(swarm, true, surface);
    const QImage& image = surface.Image();
    // Column 143 in segment 3 (pixels 137 to 149, row 246): the colour band of
    // width 9, the black centre line of width 3 over it, and the width-9
    // shadow one row lower showing below the band.
    const QRgb red = qRgb(255, 0, 0);
    const QRgb bg = RasterSurface::kBackgroundColor;
    const QRgb column[] = {bg, red, red, red, kBlack, kBlack, kBlack, red, red, red, kBlack, bg};
    for (int j = 0; j < 12; ++j) QCOMPARE(image.pixel(143, 241 + j), column[j]);
}

void RasterSurfaceTest::aWrapLeavesAGap() {
    rivuly::Swarm swarm;
    swarm.Rebuild("2");
    for (int age = 0; age < rivuly::Tail::kLength; ++age) {
        // Swimmer 1 wrapped across the right wall between ages 4 and 5.
        swarm.Tail().At(age, 0) = {age < 5 ? 1.0f + 0.5f * age : 99.0f - 0.5f * (age - 5), 50};
        swarm.Tail().At(age, 1) = {50, 10}; // swimmer 2 out of the way
    }
    RasterSurface surface;
    rivuly::Draw(swarm, true, surface);
    const QImage& image = surface.Image();
    int painted = 0;
    for (int x = 40; x <= 580; ++x)
        for (int y = 290; y <= 330; ++y) painted += image.pixel(x, y) != RasterSurface::kBackgroundColor;
    QCOMPARE(painted, 0);
    QVERIFY(image.pixel(12, 308) != RasterSurface::kBackgroundColor);
    QVERIFY(image.pixel(610, 308) != RasterSurface::kBackgroundColor);
}

void RasterSurfaceTest::runsDrawWhatOneThreadDraws_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("ticks");
    QTest::addColumn<int>("runs");
    QTest::addColumn<bool>("threeDFirst");
    QTest::addColumn<bool>("walked");
    // Without the 3D look a frame has 9 lines a swimmer, with it 27; the
    // runs are cut by the size of the frame before.
    QTest::newRow("100 swimmers at start-up, kept, one run") << 100 << 12 << 16 << true << false;
    QTest::newRow("1000 swimmers bunched at their homes, up to 6 runs") << 1000 << 12 << 16 << true << false;
    QTest::newRow("1000 swimmers spread out, up to 6 runs") << 1000 << 300 << 16 << true << false;
    QTest::newRow("2000 swimmers, two runs") << 2000 << 40 << 2 << true << false;
    // Three times the lines of the frame before: more than their room, which
    // grows while runs are under way.
    QTest::newRow("1000 swimmers, frames growing threefold") << 1000 << 40 << 16 << false << false;
    // The walk on the workers as well, from the first frame of a new
    // surface (whose pen starts 2 wide) on.
    QTest::newRow("walked, 100 swimmers, one run") << 100 << 12 << 16 << true << true;
    QTest::newRow("walked, 1000 swimmers bunched at their homes") << 1000 << 12 << 16 << true << true;
    QTest::newRow("walked, 1000 swimmers spread out, frames growing threefold") << 1000 << 300 << 16 << false << true;
    QTest::newRow("walked, 3000 swimmers, two runs") << 3000 << 40 << 2 << true << true;
}

// A large frame is kept from the size of the frame before, so each surface
// draws a few frames of a running swarm; the images agree at every frame.
// The worker threads are eight whatever the machine, so that the runs are
// as many as the rows ask for.
void RasterSurfaceTest::runsDrawWhatOneThreadDraws() {
    QFETCH(int, count);
    QFETCH(int, ticks);
    QFETCH(int, runs);
    QFETCH(bool, threeDFirst);
    QFETCH(bool, walked);
    rivuly::Swarm swarm = RealSwarm(count, ticks);
    RasterSurface one(Pattern(804, 804));
    one.SetSharing(RasterSurface::kOneThread);
    RasterSurface shared(Pattern(804, 804));
    shared.SetSharing({runs, 0, 4096, walked ? 0 : SIZE_MAX});
    tbb::task_arena eight(8);
    for (int frame = 0; frame < 3; ++frame) {
        for (const bool threeD : {threeDFirst, !threeDFirst}) {
            rivuly::Draw(swarm, threeD, one);
            eight.execute([&] {
                rivuly::Draw(swarm, threeD, shared);
                shared.Finish();
            });
            QCOMPARE(shared.Image(), one.Image());
        }
        swarm.Tick(false);
    }
    QVERIFY(Painted(one.Image(), kBlack).size() < Painted(one.Image()).size()); // black lines drawn
}

// A frame walked on the workers leaves the surface's pen and position as
// the operations one by one do: a line drawn after it with neither shows
// the same. The chunks of 256 swimmers at the end make no segment (every
// tail a run of jumps), so the position comes from a chunk further back;
// the 100 swimmers before them leave their lines above the image, which
// moves the position all the same.
void RasterSurfaceTest::aWalkedFrameLeavesThePenAsTheOperationsDo_data() {
    QTest::addColumn<bool>("threeD");
    QTest::addColumn<int>("jumping");
    QTest::newRow("3D look, the last two chunks jumping") << true << 512;
    QTest::newRow("plain look, the last chunk jumping") << false << 256;
    QTest::newRow("3D look, none jumping") << true << 0;
}

void RasterSurfaceTest::aWalkedFrameLeavesThePenAsTheOperationsDo() {
    QFETCH(bool, threeD);
    QFETCH(int, jumping);
    // Level tails 3 units apart on a grid, the pen's widths of every swimmer
    // in sight, then the 100 above the image, then the jumping ones.
    rivuly::Swarm swarm;
    swarm.Rebuild("1100");
    const int count = swarm.Count();
    for (int i = 0; i < count; ++i)
        for (int age = 0; age < rivuly::Tail::kLength; ++age)
            swarm.Tail().At(age, i) = {3.0f * static_cast<float>(i % 31) + 0.2f * age, 3.0f * static_cast<float>(i / 31)};
    for (int i = count - jumping; i < count; ++i)
        for (int age = 0; age < rivuly::Tail::kLength; ++age) swarm.Tail().At(age, i) = {15.0f * age, 50};
    for (int i = count - jumping - 100; i < count - jumping; ++i)
        for (int age = 0; age < rivuly::Tail::kLength; ++age)
            swarm.Tail().At(age, i) = {static_cast<float>(i % 50) + age, -20};
    RasterSurface one(Pattern(804, 804));
    one.SetSharing(RasterSurface::kOneThread);
    RasterSurface walked(Pattern(804, 804));
    walked.SetSharing({16, 0, 4096, 0});
    tbb::task_arena eight(8);
    for (RasterSurface* surface : {&one, &walked}) {
        // Only the frame's first segment is drawn in this width; a chunk
        // after the first starts with the width the swimmer before it left.
        surface->SetPenWidth(9);
        eight.execute([&] {
            QCOMPARE(surface->DrawTails(swarm, threeD), surface == &walked);
            if (surface == &one) rivuly::Draw(swarm, threeD, *surface);
        });
        surface->LineTo(kDc, 300, 200);
        surface->LineTo(kDc, 310, 600);
    }
    QCOMPARE(walked.Image(), one.Image());
}

// On a surface that keeps lines for the end of the frame, reading the image
// draws them, and a clear drops those not yet drawn.
void RasterSurfaceTest::aFrameIsDrawnWhenItIsRead() {
    RasterSurface surface;
    surface.SetSharing({16, 0, 4096});
    surface.SetPenColor(0);
    Line(surface, 3, {10, 10}, {20, 10});
    surface.Clear();
    Line(surface, 1, {30, 30}, {32, 30});
    QCOMPARE(Painted(surface.Image()), (Pixels{{30, 30}, {31, 30}, {32, 30}}));
    // Lines after a finished frame go over it.
    Line(surface, 1, {30, 31}, {30, 31});
    surface.Finish();
    QCOMPARE(Painted(surface.Image()).size(), std::size_t{4});
}

// A copy taken while a frame's runs are under way finishes that frame as the
// surface itself does, and each then goes on alone; a clear at such a time
// leaves nothing of the frame.
void RasterSurfaceTest::aCopyGoesOnFromTheFrameUnderWay() {
    const rivuly::Swarm swarm = RealSwarm(1000, 40);
    RasterSurface one(Pattern(804, 804));
    one.SetSharing(RasterSurface::kOneThread);
    RasterSurface shared(Pattern(804, 804));
    shared.SetSharing({16, 0, 4096});
    tbb::task_arena eight(8);
    eight.execute([&] {
        for (RasterSurface* surface : {&one, &shared}) {
            rivuly::Draw(swarm, true, *surface);
            rivuly::Draw(swarm, true, *surface); // kept: the frame before was large
        }
        QVERIFY(shared.Unfinished());
        RasterSurface copy = shared;
        QCOMPARE(copy.Image(), one.Image());
        QCOMPARE(shared.Image(), one.Image());
        rivuly::Draw(swarm, false, copy);
        rivuly::Draw(swarm, false, one);
        QCOMPARE(copy.Image(), one.Image());
        // A clear while the runs are under way: only the new frame shows.
        rivuly::Draw(swarm, true, shared);
        QVERIFY(shared.Unfinished());
        rivuly::Draw(swarm, false, shared);
        QCOMPARE(shared.Image(), one.Image());
    });
}

// A clear puts the background back only where the lines before it reached;
// whatever they were, the next frame looks as it does on a fresh surface.
void RasterSurfaceTest::aClearLeavesNothingOfAnyFrameBefore() {
    const QImage picture = Pattern(804, 804);
    const std::vector<Frame> frames = FramesOfEveryShape();
    for (const Frame& last : frames) {
        RasterSurface fresh(picture);
        last.draw(fresh);
        const QImage expected = fresh.Image();
        for (const Frame& before : frames) {
            RasterSurface surface(picture);
            before.draw(surface);
            before.draw(surface); // the first clear had nothing to put back
            last.draw(surface);
            QVERIFY2(surface.Image() == expected, qPrintable(QString("%1, then %2").arg(before.name, last.name)));
        }
    }
}

// Frames kept for their end, or walked on the workers, draw with no note of
// where: the first frame drawn as it comes after them clears the whole image.
void RasterSurfaceTest::aClearAfterKeptFramesLeavesNothingOfThem() {
    const QImage picture = Pattern(804, 804);
    const std::vector<Frame> frames = FramesOfEveryShape();
    const Frame& swarm = frames[0];
    RasterSurface fresh(picture);
    frames[4].draw(fresh);
    const QImage expected = fresh.Image();

    RasterSurface surface(picture);
    surface.SetSharing({1, 1000, SIZE_MAX}); // a frame after one of 1,000 lines or more is kept
    swarm.draw(surface);                     // as it comes
    swarm.draw(surface);                     // kept
    QVERIFY(surface.Unfinished());
    frames[3].draw(surface); // kept, as the frame before was large
    QVERIFY(surface.Unfinished());
    surface.Finish();
    frames[4].draw(surface); // as it comes: the frame before was small
    QVERIFY(!surface.Unfinished());
    QCOMPARE(surface.Image(), expected);

    // A frame walked on the workers, and the next drawn as it comes.
    RasterSurface walking(picture);
    walking.SetSharing({8, SIZE_MAX, 1000, 1000});
    tbb::task_arena eight(8);
    eight.execute([&] {
        frames[4].draw(walking);
        swarm.draw(walking);
        frames[4].draw(walking);
    });
    QCOMPARE(walking.Image(), expected);
}

// A copy goes on with what the surface had drawn, and clears it as the
// surface itself would; the surface does the same on its own.
void RasterSurfaceTest::aCopyClearsWhatTheSurfaceDrew() {
    const QImage picture = Pattern(804, 804);
    const std::vector<Frame> frames = FramesOfEveryShape();
    RasterSurface fresh(picture);
    frames[5].draw(fresh);
    const QImage expected = fresh.Image();

    RasterSurface surface(picture);
    frames[0].draw(surface);
    RasterSurface copy = surface;
    frames[3].draw(surface);
    frames[5].draw(copy);
    QCOMPARE(copy.Image(), expected);
    RasterSurface copyOfCopy = copy;
    frames[5].draw(surface);
    frames[5].draw(copyOfCopy);
    QCOMPARE(surface.Image(), expected);
    QCOMPARE(copyOfCopy.Image(), expected);
}

// The changes taken after a frame hold every pixel that differs from the
// image at the last take, whatever the frame before; small frames change
// little of it.
void RasterSurfaceTest::theChangesHoldEveryPixelThatChanged() {
    const QImage picture = Pattern(804, 804);
    const QRegion all(0, 0, RasterSurface::kSize, RasterSurface::kSize);
    const std::vector<Frame> frames = FramesOfEveryShape();
    for (const Frame& before : frames) {
        for (const Frame& last : frames) {
            const QString name = QString("%1, then %2").arg(before.name, last.name);
            RasterSurface surface(picture);
            QCOMPARE(surface.TakeChanges(), all);
            QVERIFY(surface.TakeChanges().isEmpty());
            before.draw(surface);
            const QImage shown = surface.Image();
            const QRegion first = surface.TakeChanges();
            last.draw(surface);
            const QRegion changes = surface.TakeChanges();
            const QImage& image = surface.Image();
            for (int y = 0; y < RasterSurface::kSize; ++y) {
                for (int x = 0; x < RasterSurface::kSize; ++x) {
                    if (image.pixel(x, y) == shown.pixel(x, y)) continue;
                    QVERIFY2(changes.contains(QPoint(x, y)), qPrintable(QString("%1: %2,%3").arg(name).arg(x).arg(y)));
                }
            }
            QCOMPARE(changes & all, changes); // within the image
            if (before.name == frames[2].name && last.name == frames[2].name) QVERIFY(changes.isEmpty());
            if (before.name == frames[4].name) QVERIFY(first.rectCount() == 4); // one tile in each corner
        }
    }
    // A frame of dots after the same frame changes only their four corners.
    RasterSurface surface(picture);
    frames[4].draw(surface);
    surface.TakeChanges();
    frames[4].draw(surface);
    const QRegion corners = surface.TakeChanges();
    QCOMPARE(corners.rectCount(), 4);
    for (const QRect& tile : corners) QVERIFY(tile.width() <= 16 && tile.height() <= 8);
}

// Lines kept for the end of the frame, or walked on the workers, go where
// they will: after them, and after the clear that follows them, the whole
// image has changed.
void RasterSurfaceTest::afterKeptFramesAllHasChanged() {
    const QRegion all(0, 0, RasterSurface::kSize, RasterSurface::kSize);
    const std::vector<Frame> frames = FramesOfEveryShape();
    RasterSurface surface(Pattern(804, 804));
    surface.SetSharing({1, 1000, SIZE_MAX}); // a frame after one of 1,000 lines or more is kept
    frames[0].draw(surface);
    surface.TakeChanges();
    frames[0].draw(surface); // kept
    QCOMPARE(surface.TakeChanges(), all);
    frames[4].draw(surface); // kept, as the frame before was large
    QCOMPARE(surface.TakeChanges(), all);
    frames[4].draw(surface); // as it comes: the whole background back
    QCOMPARE(surface.TakeChanges(), all);
    frames[4].draw(surface);
    QCOMPARE(surface.TakeChanges().rectCount(), 4);

    // So it is after a frame walked on the workers.
    RasterSurface walking(Pattern(804, 804));
    walking.SetSharing({8, SIZE_MAX, 1000, 1000});
    tbb::task_arena eight(8);
    eight.execute([&] {
        frames[4].draw(walking);
        walking.TakeChanges();
        frames[0].draw(walking);
    });
    QCOMPARE(walking.TakeChanges(), all);
    frames[4].draw(walking);
    QCOMPARE(walking.TakeChanges(), all);
    frames[4].draw(walking);
    QCOMPARE(walking.TakeChanges().rectCount(), 4);
}

// The same 100-swimmer frame, 3D look, drawn by QPainter with aliased round
// caps: the two differ only in a few pixels along the lines' edges.
void RasterSurfaceTest::agreesWithQPainter() {
    const rivuly::Swarm swarm = RealSwarm(100, 200);
    const QImage water = Pattern(804, 804);
    RasterSurface raster(water);
    rivuly::PainterSurface painter(water);
    rivuly::Draw(swarm, true, raster);
    rivuly::Draw(swarm, true, painter);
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
    qInfo("agree on %.2f%% of all pixels, %.2f%% of the %ld drawn by either", 100 * same / all,
          100.0 * sameDrawn / drawn, drawn);
    QVERIFY(drawn > 10000); // the swarm has spread: a frame worth comparing
    QVERIFY(same >= 0.97 * all);
    QVERIFY(sameDrawn >= 0.95 * drawn);
}

QTEST_MAIN(RasterSurfaceTest)
#include "raster_surface_test.moc"
