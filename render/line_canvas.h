#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "render/line_raster.h"

namespace rivuly {

// A line as the canvas draws it: the segment, in one pixel value.
struct CanvasLine {
    Segment segment;
    std::uint32_t pixel = 0;
};

// The picture the window shows, kSize x kSize pixels of 32 bits, drawn line
// by line over pixels its owner lends it. Lines follow the rule of Covers
// (line_raster.h); what lies outside the picture is clipped. Pixel (x, y) is
// column x of row y, and row y starts at pixel y * kSize.
//
// A small frame is drawn line by line as the lines come. A larger one is
// kept and drawn at its end, and a large one on several cores: its lines
// are cut, in their order, into runs drawn side by side, the first onto the
// picture and each other into a layer of its own; the layers then go onto
// the picture in their order, band by band of 16 rows, so a later line still
// covers an earlier one. A run starts on a worker thread as soon as its
// lines are in, while later lines still come; the last run starts, and the
// layers go onto the picture, when the frame is finished. A frame that comes
// in parts its owner can walk apart (DrawParts) is walked and drawn on the
// workers, run by run. Every way gives the picture of drawing the lines one
// by one.
//
// The clear before a frame drawn as it comes puts the background back only
// on the tiles that the lines since the last clear reached (after a kept or
// walked frame, on all of it).
class LineCanvas {
public:
    static constexpr int kSize = 621; // pixels on each side

    // How a frame is shared out. Once the frame before had at least
    // `threadsFrom` lines, a frame is kept and cut into up to `runs` runs of
    // lines, no more than the worker threads and none shorter than
    // `leastRun` lines of a frame as long as that one. A smaller frame is
    // drawn on the calling thread, line by line as they come. (Even a frame
    // of a single run is drawn sooner kept: making the lines and filling the
    // pixels, each at once, keep their own data at hand. A run shorter than
    // `leastRun` would save the calling thread less time than the workers
    // spend waking up and waiting.)
    //
    // A frame in parts with room for at least `walkFrom` lines is walked on
    // the workers, when there are any (DrawParts): its parts are cut in
    // their order into runs of about `leastRun` lines of room or more, each
    // run walking its parts and drawing their lines as above.
    struct Sharing {
        int runs = 16;
        std::size_t threadsFrom = 4096;
        std::size_t leastRun = 16384;
        std::size_t walkFrom = 32768;
    };
    static constexpr Sharing kOneThread{1, SIZE_MAX, SIZE_MAX, SIZE_MAX};
    static constexpr int kMostRuns = 64; // whatever the sharing and the machine

    // The canvas's pixel of a pen colour 0x00BBGGRR: 0xffRRGGBB, opaque, as
    // Qt's RGB32 images hold it. Never 0, which a layer keeps for "no line".
    static constexpr std::uint32_t PixelOf(std::uint32_t color) {
        return 0xff000000u | (color & 0xffu) << 16 | (color & 0xff00u) | (color >> 16 & 0xffu);
    }

    // Whether a line may reach a row of the picture: only such lines are
    // drawn or kept, and counted. The pen reaches no further than its width
    // (none for a plain line): the test may let a line through that misses
    // by a row, never stop one that hits.
    static bool Reaches(const Segment& s) {
        return std::int64_t{std::max(s.y0, s.y1)} + s.width >= 0 &&
               std::int64_t{std::min(s.y0, s.y1)} - s.width < kSize;
    }

    // A set of the picture's tiles, kTileWidth x kTileHeight pixels each
    // (the last row and column of tiles cut to the picture): bit t of
    // rows[r] stands for the tile in column t of tile row r. With `all`, the
    // whole picture, whatever the bits.
    static constexpr int kTileWidth = 16; // a cache line's worth of pixels
    static constexpr int kTileHeight = 8;
    static constexpr int kTileRows = (kSize + kTileHeight - 1) / kTileHeight;
    static_assert((kSize + kTileWidth - 1) / kTileWidth <= 64, "a tile row fits one word");
    struct Tiles {
        bool all = false;
        std::uint64_t rows[kTileRows] = {};

        // Calls f(left, top, width, height) for each stretch of tiles side
        // by side in a tile row, in pixels, tile row after tile row from the
        // top: rectangles in the order a QRegion keeps them. /* !all */
        template <class F>
        void ForEachStretch(F f) const {
            for (int row = 0; row < kTileRows; ++row) {
                const int top = row * kTileHeight;
                const int height = std::min(top + kTileHeight, kSize) - top;
                for (std::uint64_t tiles = rows[row]; tiles != 0;) {
                    const int first = std::countr_zero(tiles);
                    const int last = first + std::countr_one(tiles >> first) - 1;
                    tiles &= last < 63 ? ~std::uint64_t{0} << (last + 1) : 0;
                    const int left = first * kTileWidth;
                    f(left, top, std::min((last + 1) * kTileWidth, kSize) - left, height);
                }
            }
        }
    };

    // What a frame that comes in parts draws: each part's lines, which its
    // owner can walk on any thread. The parts of a run are walked one after
    // the other on one thread, in their order.
    class Parts {
    public:
        // Writes part `part`'s lines that reach the picture (Reaches), in
        // their order, to `lines` (room for as many as DrawParts was told)
        // and returns how many; `run` is the run it is walked in, below
        // kMostRuns.
        virtual std::size_t Walk(std::size_t part, std::size_t run, CanvasLine* lines) = 0;

    protected:
        ~Parts() = default;
    };

    // `pixels` and `background` each hold kSize rows of kSize pixels, one
    // after the other; both stay the owner's and outlive the canvas. The
    // picture starts as `pixels` hold it.
    LineCanvas(std::uint32_t* pixels, const std::uint32_t* background);
    ~LineCanvas() noexcept; // waits for the runs under way
    LineCanvas(const LineCanvas&) = delete;
    LineCanvas& operator=(const LineCanvas&) = delete;

    /// The picture's pixels are now at `pixels`, as they were at the old
    /// place (an owner's image may move when it is shared). /* !Unfinished() */
    void MovePixels(std::uint32_t* pixels);

    /// Removes every line drawn before; only the background shows.
    void Clear();
    /// Draws a line in `pixel`, or keeps it for the end of the frame. A line
    /// that reaches no row of the picture is left out.
    void Draw(const Segment& segment, std::uint32_t pixel) {
        // Most lines of a kept frame are only stored: inline, with no call.
        if (kept_.count < kept_.upTo && Reaches(segment)) kept_.lines[kept_.count++] = {segment, pixel};
        else DrawOne(segment, pixel);
    }
    /// Draws what was cleared and drawn since the last Finish into the picture.
    void Finish();
    /// Whether a clear or lines wait for Finish.
    bool Unfinished() const;

    /// Whether a frame in parts with room for `room` lines at most is walked
    /// on the workers, by the sharing and the threads there are.
    bool Walks(std::size_t room) const;
    /// A clear, then a frame of `count` parts with room for `room` lines in
    /// all and for `partRoom` in each, walked and drawn on the workers; the
    /// frame is finished when this returns. /* Walks(room) */
    void DrawParts(std::size_t room, std::size_t count, std::size_t partRoom, Parts& parts);

    /// The tiles that may differ from what they were at the last call (a
    /// new canvas: all of them). A window that shows the picture repaints
    /// that much of it.
    const Tiles& TakeChanges();

    void SetSharing(Sharing sharing);
    Sharing GetSharing() const;

private:
    // The lines of a kept frame in the order they came, the first `count`,
    // in room for more. Draw stores them itself while `count` is below
    // `upTo`: below the room and the count that starts the next run, and 0
    // while lines are drawn as they come.
    struct Kept {
        CanvasLine* lines = nullptr;
        std::size_t count = 0;
        std::size_t upTo = 0;
    };

    void DrawOne(const Segment& segment, std::uint32_t pixel);

    Kept kept_;
    // The rest of the frame: the policy, the tiles, the runs and layers
    // (oneTBB's, kept out of this header, which Qt's sources include).
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace rivuly
