#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "render/canvas_layers.h"
#include "render/line_raster.h"
#include "render/picture_size.h"
#include "render/tile_notes.h"

namespace rivuly {

// A picture of 32-bit pixels, of any size (the window's by default), drawn
// line by line over pixels its owner lends it, by the rule of Covers
// (line_raster.h); what lies outside the picture is clipped. Pixel (x, y) is
// column x of row y, and row y starts at pixel y * width.
//
// The canvas holds the policy and the frame's state. A small frame is drawn
// line by line as the lines come, its tiles noted (TileNotes) so that the
// clear after it puts back only those. A larger one is kept and drawn at
// its end, and a large one on several cores in runs and layers
// (CanvasLayers): a run starts as soon as its lines are in, while later
// lines still come. A frame that comes in parts its owner can walk apart
// (DrawParts) is walked and drawn on the workers, run by run. Every way
// gives the picture of drawing the lines one by one.
class LineCanvas {
public:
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
    static constexpr Sharing kOneThread{
        .runs = 1, .threadsFrom = SIZE_MAX, .leastRun = SIZE_MAX, .walkFrom = SIZE_MAX};
    static constexpr int kMostRuns = 64; // whatever the sharing and the machine

    // Whether a line may reach a row of a picture `height` rows high: only
    // such lines are drawn or kept, and counted. The pen reaches no further
    // than its width (none for a plain line): the test may let a line
    // through that misses by a row, never stop one that hits.
    static bool Reaches(const Segment& s, int height) {
        return std::int64_t{std::max(s.y0, s.y1)} + s.width >= 0 &&
               std::int64_t{std::min(s.y0, s.y1)} - s.width < height;
    }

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

    // `pixels` and `background` each hold size.height rows of size.width
    // pixels, one after the other; both stay the owner's and outlive the
    // canvas. The picture starts as `pixels` hold it.
    LineCanvas(std::uint32_t* pixels, const std::uint32_t* background, PictureSize size = kWindowPicture);
    LineCanvas(const LineCanvas&) = delete;
    LineCanvas& operator=(const LineCanvas&) = delete;

    PictureSize Size() const { return size_; }

    /// The picture's pixels are now at `pixels`, as they were at the old
    /// place (an owner's image may move when it is shared). /* !Unfinished() */
    void MovePixels(std::uint32_t* pixels) { rows_.pixels = pixels; }

    /// Removes every line drawn before; only the background shows.
    void Clear();
    /// Draws a line in `pixel`, or keeps it for the end of the frame. A line
    /// that reaches no row of the picture is left out.
    void Draw(const Segment& segment, std::uint32_t pixel) {
        // Most lines of a kept frame are only stored: inline, with no call.
        if (keptCount_ < keepUpTo_ && Reaches(segment, size_.height)) lines_[keptCount_++] = {segment, pixel};
        else DrawOne(segment, pixel);
    }
    /// Draws what was cleared and drawn since the last Finish into the picture.
    void Finish();
    /// Whether a clear or lines wait for Finish.
    bool Unfinished() const { return cleared_ || keptCount_ > 0; }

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
    const Tiles& TakeChanges() { return tiles_.Take(); }

    void SetSharing(Sharing sharing) { sharing_ = sharing; }

private:
    std::size_t MostRuns() const;
    std::size_t RunsFor(std::size_t lines, std::size_t most) const;
    std::size_t Cut(std::size_t run) const { return expected_ * run / runCount_; } // where run `run` begins
    void SetKeepUpTo();
    void EndKept();
    void DrawOne(const Segment& segment, std::uint32_t pixel);
    void MakeRoom();
    void StartRun();

    PixelRows rows_; // all of the picture's pixels
    const std::uint32_t* background_;
    const PictureSize size_;
    Sharing sharing_;
    bool cleared_ = false; // the picture goes back to the background before the lines
    bool drawNow_ = true;  // lines are drawn as they come, not kept for Finish
    std::size_t linesSinceClear_ = 0; // but for those kept and not yet finished (keptCount_ more)
    // The room of a kept frame's lines, the first keptCount_ of them in the
    // order they came. It is kept from frame to frame: it grows to the
    // largest frame and a little more, no further. It never moves while a
    // run reads it. Draw stores the lines itself while keptCount_ is below
    // keepUpTo_: below the room and the count that starts the next run, and
    // 0 while lines are drawn as they come.
    std::vector<CanvasLine> lines_;
    std::size_t keptCount_ = 0;
    std::size_t keepUpTo_ = 0;
    // The runs of a kept frame: cut at multiples of 1 / runCount_ of the
    // lines expected (as many as the frame before had); `started_` of them
    // are with the workers.
    std::size_t expected_ = 0;
    std::size_t runCount_ = 1;
    std::size_t started_ = 0;
    std::size_t nextCut_ = SIZE_MAX; // the count of lines that starts the next run
    std::vector<CanvasLine> partLines_; // room for a part's lines for each run of a frame in parts
    TileNotes tiles_;
    CanvasLayers layers_; // last: it waits for the runs that read the lines
};

} // namespace rivuly
