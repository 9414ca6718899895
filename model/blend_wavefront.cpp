#include "model/blend_wavefront.h"

#include <algorithm>
#include <atomic>

#include <tbb/task_group.h>

#include "common/tsan_edges.h"

#include "model/blend_kernel.h"

namespace rivuly {

namespace {

// The hand-overs to the workers and back, for ThreadSanitizer (tsan_edges.h).
TsanEdges edges;

// One tile: the one between the blocks from t0 and from j0 (j0 < t0), and
// the next ones of the row block as far as `hooks` let it, or a block's own
// tile (j0 == t0). Returns where the column block of the last tile run
// starts.
std::size_t RunTile(const BlendColumns& c, std::size_t t0, std::size_t j0, double* tile, const TileHooks* hooks) {
    if (j0 == t0) {
        BlendOwnTile(c, t0);
        return j0;
    }
    return BlendTileRows(c, {.t0 = t0, .jBegin = j0, .jEnd = j0 + kBlendBlock, .tile = tile, .hooks = hooks});
}

// The pass over threads, each pair's weight computed once: oneTBB's
// Wavefront pattern over squares of tiles. The swimmers go in spans of
// `span` blocks. Row span R takes in column span K at step R + K, so the
// square of tiles between spans T and J (J <= T) serves both at the same
// step T + J. Squares of different spans run side by side, and every swimmer
// still takes its column blocks in ascending order: inside a square the row
// blocks of T go in ascending order, each through the column blocks of J in
// ascending order.
//
// The counters: square (T, J) waits for the previous step of each of its
// spans, square (T, J - 1) and, below the diagonal, square (T - 1, J), so its
// counter starts at the number of those that exist (0 for (0, 0), 1 for
// (T, T) and (T, 0), 2 for the others). A square that is done takes one
// off the counter of each of its spans' next squares, and the one that takes
// a counter to 0 runs that square: itself if it is span T's next square,
// else as a new task. With spans of one block a square is one tile, and the
// run of a tile goes on into the next tile of its row block inside the
// kernel's pipeline when that tile waits for nothing else: its counter is
// taken from 1 straight to 0 by a compare-and-swap, so that the kernel's
// stages do not start and stop at every tile.
//
// Wider spans keep a column block's sums on one core for `span` tiles, where
// a tile of one block finds them last written on another core, at the cost
// of fewer squares to run side by side at the start and the end of the pass.
class TileWavefront {
public:
    TileWavefront(const BlendColumns& columns, std::span<std::uint8_t> waiting, std::size_t span)
        : columns_(columns), count_(columns.count), span_(span), spans_(BlendSpanCount(columns.count, span)),
          waiting_(waiting) {
        for (std::size_t t = 0; t < spans_; ++t) {
            waiting_[Index(t, t)] = t >= 1 ? 1 : 0;
            for (std::size_t j = 0; j < t; ++j) waiting_[Index(t, j)] = static_cast<std::uint8_t>(1 + (j >= 1 ? 1 : 0));
        }
    }

    void Run() {
        HandOut(edges);
        tasks_.run(Handed<edges>([this] { RunFrom(0, 0); }));
        tasks_.wait();
        TakeBack(edges);
    }

private:
    static std::size_t Index(std::size_t t, std::size_t j) { return t * (t + 1) / 2 + j; }

    // True once the last of the square's earlier steps has told it.
    bool Ready(std::size_t t, std::size_t j) {
        return std::atomic_ref<std::uint8_t>(waiting_[Index(t, j)]).fetch_sub(1, std::memory_order_acq_rel) == 1;
    }

    // Starts square (t, j) as a task of its own once it is ready.
    void Tell(std::size_t t, std::size_t j) {
        if (t < spans_ && Ready(t, j)) {
            HandOut(edges);
            tasks_.run(Handed<edges>([this, t, j] { RunFrom(t, j); }));
        }
    }

    // Where a run of tiles of one row block stands, for its hooks.
    struct RowRun {
        TileWavefront* wavefront;
        std::size_t t;   // one block: the row block
        std::size_t end; // wider spans: where the square's columns end for the row block
    };

    // One block: takes tile (t, j) into the run of the tile before it in row
    // block t, if that run is all the tile still waits for.
    static bool Extend(void* self, std::size_t j0) {
        const RowRun& run = *static_cast<RowRun*>(self);
        std::uint8_t last = 1;
        return std::atomic_ref<std::uint8_t>(run.wavefront->waiting_[Index(run.t, j0 / kBlendBlock)])
            .compare_exchange_strong(last, 0, std::memory_order_acq_rel);
    }

    // One block: tile (t, j) is done, and block j meets block t + 1 next.
    static void Done(void* self, std::size_t j0) {
        const RowRun& run = *static_cast<RowRun*>(self);
        run.wavefront->Tell(run.t + 1, j0 / kBlendBlock);
    }

    // Wider spans: the run goes on through the columns of the square.
    static bool ExtendInSquare(void* self, std::size_t j0) { return j0 < static_cast<RowRun*>(self)->end; }
    static void DoneInSquare(void*, std::size_t) {}

    // Runs square (t, j); returns where the column block of the last tile run
    // starts, in spans.
    std::size_t RunSquare(std::size_t t, std::size_t j, double* tile) {
        if (span_ == 1) {
            RowRun run{this, t, 0};
            const TileHooks hooks{&TileWavefront::Extend, &TileWavefront::Done, &run};
            return RunTile(columns_, t * kBlendBlock, j * kBlendBlock, tile, &hooks) / kBlendBlock;
        }
        const std::size_t width = kBlendBlock * span_;
        const std::size_t j0 = j * width;
        const std::size_t end = std::min(count_, (t + 1) * width);
        for (std::size_t t0 = t * width; t0 < end; t0 += kBlendBlock) {
            // In the own square each row block takes the blocks of its span
            // below it, then its own tile.
            RowRun run{this, t, t == j ? t0 : j0 + width};
            const TileHooks hooks{&TileWavefront::ExtendInSquare, &TileWavefront::DoneInSquare, &run};
            if (j0 < run.end) RunTile(columns_, t0, j0, tile, &hooks);
            if (t == j) RunTile(columns_, t0, t0, tile, nullptr);
        }
        if (t != j) Tell(t + 1, j);
        return j;
    }

    // Runs square (t, j) and hands span t on to its next square, here if it
    // is ready, and every other span it met on to theirs, each as a task of
    // its own. The own square tells no other span: it meets span t + 1 next.
    // Its task has taken the hand-over first.
    void RunFrom(std::size_t t, std::size_t j) {
        for (;;) {
            alignas(64) double tile[kBlendTile];
            j = RunSquare(t, j, tile);
            if (j + 1 >= spans_) break;
            const std::size_t tt = std::max(t, j + 1), tj = std::min(t, j + 1);
            if (!Ready(tt, tj)) break;
            t = tt;
            j = tj;
        }
    }

    const BlendColumns& columns_;
    std::size_t count_;
    std::size_t span_;
    std::size_t spans_;
    std::span<std::uint8_t> waiting_;
    tbb::task_group tasks_;
};

} // namespace

void RunTileWavefront(const BlendColumns& columns, std::span<std::uint8_t> waiting, std::size_t span) {
    TileWavefront(columns, waiting, span).Run();
}

} // namespace rivuly
