#pragma once

#include <QImage>
#include <QRegion>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "model/swarm.h"
#include "render/line_raster.h"
#include "render/surface.h"

namespace rivuly {

// The picture surface the window shows: a persistent image of its client
// area. Lines are solid and not antialiased, with round ends and round joins;
// a line of zero length leaves a round dot of the pen's width (the rule is
// Covers, in line_raster.h). Pixel (x, y) is column x, row y of the image;
// what lies outside it is clipped.
//
// A small frame is drawn line by line as the lines come. A larger one is
// kept and drawn at its end, and a large one on several cores: its lines
// are cut, in their order, into runs drawn side by side, the first onto the
// image and each other into a layer of its own; the layers then go onto the
// image in their order, band by band of rows, so a later line still covers
// an earlier one. A run starts on a worker thread as soon as its lines are
// in, while later lines still come; the last run starts, and the layers go
// onto the image, when the frame is finished (Finish, or reading the image,
// which finishes first). Every way gives the image of drawing the lines one
// by one.
//
// The clear before a frame drawn as it comes puts the background back only
// on the tiles that the lines since the last clear reached (after a kept or
// walked frame, on all of it).
class RasterSurface : public Surface {
public:
    static constexpr int kSize = 621; // client area, pixels on each side
    static constexpr QRgb kBackgroundColor = 0xffc0ffc0; // pale green, where no picture covers

    // How a frame is shared out. Once the frame before had at least
    // `threadsFrom` lines, a frame is kept and cut into up to `runs` runs of
    // lines, no more than the worker threads and none shorter than
    // `leastRun` lines of a frame as long as that one. A smaller frame is
    // drawn on the calling thread, line by line as they come. (Even a frame
    // of a single run is drawn sooner kept: walking the tails and filling the
    // pixels, each at once, keep their own data at hand. A run shorter than
    // `leastRun` would save the window's thread less time than the workers
    // spend waking up and waiting.)
    //
    // A frame of Draw's with room for at least `walkFrom` lines (a line for
    // each segment of each tail in each pass: 27 a swimmer with the 3D look,
    // 9 without) is walked on the workers too, when there are any
    // (DrawTails): its swimmers go in chunks, cut in their order into runs
    // of about `leastRun` lines of room or more, each run walking its chunks
    // and drawing their lines as above.
    struct Sharing {
        int runs = 16;
        std::size_t threadsFrom = 4096;
        std::size_t leastRun = 16384;
        std::size_t walkFrom = 32768;
    };
    static constexpr Sharing kOneThread{1, SIZE_MAX, SIZE_MAX, SIZE_MAX};

    // The background picture's top-left kSize x kSize pixels are used; a
    // null or smaller picture leaves the background colour showing.
    explicit RasterSurface(const QImage& background = QImage());
    ~RasterSurface() noexcept override; // waits for the runs under way
    // A copy has the same image, pen, position and kept lines, and goes on
    // from there on its own. The runs under way on the other are waited for.
    RasterSurface(const RasterSurface& other);
    RasterSurface& operator=(const RasterSurface&) = delete;

    void Clear() override;
    DeviceContext GetDeviceContext() override { return DeviceContext{1}; }
    void SetPenColor(std::uint32_t color) override;
    void SetPenWidth(int width) override { width_ = width; }
    void MoveTo(DeviceContext dc, std::int32_t x, std::int32_t y) override;
    void LineTo(DeviceContext dc, std::int32_t x, std::int32_t y) override;
    /// A frame of a large swarm, walked and drawn on the worker threads; see Sharing.
    bool DrawTails(const Swarm& swarm, bool threeD) override;

    /// Draws what was cleared and drawn since the last Finish into the image.
    void Finish();
    /// Whether a clear or lines wait for Finish.
    bool Unfinished() const { return cleared_ || kept_ > 0; }
    /// What the surface shows, everything drawn so far included: kSize x
    /// kSize pixels, format RGB32.
    const QImage& Image() {
        Finish();
        return image_;
    }

    /// The part of the image that may differ from what it was at the last
    /// call (a new surface: all of it), in whole tiles. A window that shows
    /// the image repaints that much of it.
    QRegion TakeChanges();

    void SetSharing(Sharing sharing) { sharing_ = sharing; }
    Sharing GetSharing() const { return sharing_; }

private:
    // A line as it came, with the pen's colour.
    struct Line {
        Segment segment;
        QRgb color;
    };

    // Whether a line from row y0 to row y1 in a pen `width` wide may reach
    // a row of the image. The pen reaches no further than its width (none
    // for a plain line): the test may let a line through that misses by a
    // row, never stop one that hits.
    static bool Reaches(std::int32_t y0, std::int32_t y1, int width) {
        return std::int64_t{std::max(y0, y1)} + width >= 0 && std::int64_t{std::min(y0, y1)} - width < kSize;
    }
    // The box of the pixels a line can cover, cut to the image: half the
    // pen's width around the ends (the rule, Covers, reaches no further),
    // none for a plain line. Rows top to bottom, columns left to right.
    struct Box {
        int top, bottom, left, right;
    };
    static Box PenBox(const Segment& s) {
        const std::int64_t reach = std::max(s.width, 1) / 2;
        const auto cut = [](std::int64_t v) { return static_cast<int>(std::clamp<std::int64_t>(v, 0, kSize - 1)); };
        return {cut(std::int64_t{std::min(s.y0, s.y1)} - reach), cut(std::int64_t{std::max(s.y0, s.y1)} + reach),
                cut(std::int64_t{std::min(s.x0, s.x1)} - reach), cut(std::int64_t{std::max(s.x0, s.x1)} + reach)};
    }
    // The image's pixel of a pen colour, 0x00BBGGRR.
    static QRgb ToRgb(std::uint32_t color) {
        return qRgb(static_cast<int>(color & 0xff), static_cast<int>((color >> 8) & 0xff),
                    static_cast<int>((color >> 16) & 0xff));
    }

    // Rows of the picture that go onto the image together, a band.
    static constexpr int kBandRows = 16;
    static constexpr int kBands = (kSize + kBandRows - 1) / kBandRows;

    // The columns a layer was drawn on in one band.
    struct Span {
        std::int16_t left = kSize;
        std::int16_t right = -1;
    };

    // A run of lines drawn into a layer: each pixel holds the colour of the
    // last line of the run that covered it, or 0 (every colour is opaque, so
    // no line leaves 0). Left all 0 by the frame that used it.
    struct Layer {
        std::vector<std::uint32_t> pixels;
        Span spans[kBands];
    };

    // Where run `run` of the frame begins in lines_, as it was cut.
    std::size_t Cut(std::size_t run) const { return expected_ * run / runCount_; }
    // Hands the next run to the worker threads: the lines from its cut to
    // the next (or to the end, for the last run), as many as have come.
    void StartRun();
    // Room for more lines than there is.
    void MakeRoom();
    void DrawRun(const Line* lines, std::size_t begin, std::size_t end, std::uint32_t* pixels, Span* spans) const;
    void CopyBackground(std::uint32_t* pixels, int top, int bottom) const;
    // Notes the tiles that a line drawn as it comes may reach.
    void MarkDrawn(const Segment& segment);
    // Gives the background back to the tiles drawn on since the last clear.
    void RestoreDrawn(std::uint32_t* pixels) const;
    void ComposeLayers(std::uint32_t* pixels);

    QImage background_;
    QImage image_;
    QRgb color_ = 0xff000000;
    int width_ = kInitialPenWidth;
    std::int32_t x_ = 0; // current position
    std::int32_t y_ = 0;

    Sharing sharing_;
    bool cleared_ = false; // the image goes back to the background before the lines
    bool drawNow_ = true;  // lines are drawn as they come, not kept for Finish
    // The tiles drawn on since the last clear, by lines drawn as they come:
    // bit t of drawn_[r] stands for the kTileColumns columns from
    // kTileColumns * t on, in the kTileRows rows from kTileRows * r on. Only
    // while `drawnKnown_` are they all the image differs from the
    // background in: a kept or walked frame may draw anywhere, and the
    // clear after it copies the whole background.
    static constexpr int kTileColumns = 16; // a cache line's worth of pixels
    static constexpr int kTileRows = 8;
    static constexpr int kTileBands = (kSize + kTileRows - 1) / kTileRows;
    static_assert((kSize + kTileColumns - 1) / kTileColumns <= 64, "a row of tiles fits one word");
    std::uint64_t drawn_[kTileBands] = {};
    bool drawnKnown_ = true;
    // The tiles that clears since the last TakeChanges put the background
    // back on, unless one of them copied the whole of it.
    std::uint64_t restored_[kTileBands] = {};
    bool restoredAll_ = true;
    std::vector<QRect> changes_; // room for TakeChanges' rectangles
    std::size_t linesSinceClear_ = 0;
    // The lines kept, in the order they came: the first kept_. Their room is
    // kept from frame to frame: it grows to the largest frame and a little
    // more, no further. It never moves while a run reads it.
    std::vector<Line> lines_;
    std::size_t kept_ = 0;
    // The runs of a kept frame: cut at multiples of 1 / runCount_ of the
    // lines expected (as many as the frame before had); started_ of them
    // are with the workers.
    std::size_t expected_ = 0;
    std::size_t runCount_ = 1;
    std::size_t started_ = 0;
    std::size_t nextCut_ = SIZE_MAX; // the count of lines that starts the next run
    std::uint32_t* pixels_ = nullptr; // the image's, fetched before the first run
    // The runs under way on the worker threads (oneTBB's, kept out of this
    // header, which Qt's sources include).
    struct Runs;
    std::unique_ptr<Runs> runs_;
    // Made at the first frame drawn in runs, one for each run after the
    // first, and kept.
    std::vector<Layer> layers_;

    // DrawTails' walk: each pass's swimmers in chunks of kChunkSwimmers.
    // Each run has room in chunkLines_ for the lines of one chunk, every
    // segment of its tails; chunks_ keeps what each chunk left. Both grow to
    // the largest frame, no further.
    static constexpr int kChunkSwimmers = 256;
    static constexpr std::size_t kChunkLines = std::size_t{kChunkSwimmers} * (Tail::kLength - 1);
    // What the walk of one chunk left: its lines and the pen and position after it.
    struct Chunk {
        std::size_t lines = 0;
        QRgb color = 0;
        int width = 0;
        bool moved = false; // whether the position is the chunk's
        std::int32_t x = 0;
        std::int32_t y = 0;
    };
    struct Recorder;
    std::vector<Line> chunkLines_;
    std::vector<Chunk> chunks_;
};

} // namespace rivuly
