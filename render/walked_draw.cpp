// Draw's walk of a large frame on a canvas surface's workers, in chunks of
// swimmers. Kept apart from the walk by operations (draw.cpp): there the
// compiler sees no canvas surface, and the surface's calls stay plain
// virtual calls rather than guesses at the canvas surface's.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "render/canvas_surface.h"
#include "render/draw.h"
#include "render/tail_walk.h"

namespace rivuly {
namespace {

constexpr std::uint32_t kBlack = 0;
using Pass = TailPass;

// The passes of a frame, in their order.
struct Passes {
    const Pass* first;
    std::size_t count;
};
Passes PassesOf(bool threeD) {
    static constexpr Pass kAll[] = {Pass::kShadow, Pass::kMain, Pass::kCentreLine};
    return threeD ? Passes{kAll, 3} : Passes{kAll + 1, 1};
}

// The most lines a frame can have: one for each segment of each tail in
// each pass.
std::size_t RoomFor(const Swarm& swarm, bool threeD) {
    return PassesOf(threeD).count * (Tail::kLength - 1) * static_cast<std::size_t>(std::max<int>(swarm.Count(), 0));
}

// The pen and line calls of Draw's walk over one chunk of swimmers: the
// lines that may reach the picture, as the canvas keeps them. Its calls are
// not virtual, so the walk has them inline.
struct ChunkLines {
    CanvasLine* out;
    int height; // the picture's rows
    std::size_t lines = 0;
    std::uint32_t color = kBlack;
    std::uint32_t pixel = CanvasPixel(kBlack);
    int width = 0;
    bool moved = false; // whether the position is the chunk's
    std::int32_t x = 0;
    std::int32_t y = 0;

    void SetPenColor(std::uint32_t c) {
        color = c;
        pixel = CanvasPixel(c);
    }
    void SetPenWidth(int w) { width = w; }
    void MoveTo(DeviceContext, std::int32_t toX, std::int32_t toY) {
        x = toX;
        y = toY;
        moved = true;
    }
    void LineTo(DeviceContext, std::int32_t toX, std::int32_t toY) {
        const Segment segment{x, y, toX, toY, width};
        if (LineCanvas::Reaches(segment, height)) out[lines++] = {segment, pixel};
        MoveTo({}, toX, toY);
    }
};

// A large frame as the parts of a canvas: each pass's swimmers in chunks of
// kChunkSwimmers, chunk c being chunk c % perPass of pass c / perPass. A
// chunk starts with the pen width the swimmer before it left; only the
// frame's first starts with the surface's own. (No pass leans on the colour
// before it, nor on the position.) Each run notes the pen its last chunk
// left and the position of the last that moved it, so that the frame can
// leave the surface's pen and position as its operations would.
class ChunkWalk final : public CanvasSurface::Frame {
public:
    static constexpr int kChunkSwimmers = 256;
    static constexpr std::size_t kChunkRoom = std::size_t{kChunkSwimmers} * (Tail::kLength - 1);

    ChunkWalk(const Swarm& swarm, bool threeD, const PixelMap& map, const CanvasSurface& surface)
        : swarm_(swarm), map_(map), passes_(PassesOf(threeD)), penWidth_(surface.PenWidth()),
          height_(surface.Size().height),
          perPass_((static_cast<std::size_t>(std::max<int>(swarm.Count(), 0)) + kChunkSwimmers - 1) / kChunkSwimmers) {}

    std::size_t Count() const { return passes_.count * perPass_; }

    std::size_t Walk(std::size_t part, std::size_t run, CanvasLine* lines) override {
        const std::size_t pass = part / perPass_;
        const int first = static_cast<int>(part % perPass_) * kChunkSwimmers;
        ChunkLines chunk{lines, height_};
        chunk.width = part == 0 ? penWidth_ : map_.Width(WidthLeftBy(passes_.first[first > 0 ? pass : pass - 1]));
        const int chunkEnd = std::min<int>(swarm_.Count(), first + kChunkSwimmers);
        WalkTails(passes_.first[pass], swarm_, first, chunkEnd, map_, DeviceContext{}, chunk);
        RunEnd& end = ends_[run];
        end.part = part;
        end.color = chunk.color;
        end.width = chunk.width;
        if (chunk.moved) {
            end.moved = part;
            end.x = chunk.x;
            end.y = chunk.y;
        }
        return chunk.lines;
    }

    // The pen of the frame's last chunk, the position of the last that moved it.
    CanvasSurface::PenLeft Left() const override {
        const RunEnd* last = nullptr;
        const RunEnd* moved = nullptr;
        for (const RunEnd& end : ends_) {
            if (end.part != kNone && (last == nullptr || end.part > last->part)) last = &end;
            if (end.moved != kNone && (moved == nullptr || end.moved > moved->moved)) moved = &end;
        }
        CanvasSurface::PenLeft left;
        if (last != nullptr) left = {.pen = true, .color = last->color, .width = last->width};
        if (moved != nullptr) {
            left.moved = true;
            left.x = moved->x;
            left.y = moved->y;
        }
        return left;
    }

private:
    static constexpr std::size_t kNone = SIZE_MAX;
    // What the chunks of one run left.
    struct RunEnd {
        std::size_t part = kNone; // the last chunk walked
        std::uint32_t color = 0;
        int width = 0;
        std::size_t moved = kNone; // the last chunk that moved the position
        std::int32_t x = 0;
        std::int32_t y = 0;
    };

    const Swarm& swarm_;
    const PixelMap map_;
    const Passes passes_;
    const int penWidth_;
    const int height_;
    const std::size_t perPass_;
    RunEnd ends_[LineCanvas::kMostRuns];
};

} // namespace

void Draw(const Swarm& swarm, bool threeD, CanvasSurface& surface, const PixelMap& map) {
    const std::size_t room = RoomFor(swarm, threeD);
    if (!surface.Walks(room)) return Draw(swarm, threeD, static_cast<Surface&>(surface), map);
    // The canvas clears, and every pass goes by chunks in its order.
    ChunkWalk walk(swarm, threeD, map, surface);
    surface.DrawParts(room, walk.Count(), ChunkWalk::kChunkRoom, walk);
}

} // namespace rivuly
