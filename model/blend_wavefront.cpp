#include "model/blend_wavefront.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>

#include <tbb/spin_mutex.h>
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

// How many steps a run may be ahead of the lowest step with a square still to
// finish and yet go on into its own next square; further ahead, it hands
// that square to the queue of ready squares and takes the most urgent one.
constexpr std::size_t kRunAhead = 16;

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
// else through the queue. With spans of one block a square is one tile, and
// the run of a tile goes on into the next tile of its row block inside the
// kernel's pipeline when that tile waits for nothing else: its counter is
// taken from 1 straight to 0 by a compare-and-swap, so that the kernel's
// stages do not start and stop at every tile.
//
// Which ready square runs first (oneTBB's Non-Preemptive Priorities
// pattern): every square handed on goes into a heap of ready squares, lowest
// step first and, within a step, the highest row span, and a task of its own
// takes whichever square is at the top when it starts. A run goes on into
// its own next square only while that square's step is at most kRunAhead
// past the lowest step with a square still to finish (a count of unfinished
// squares per step tells it). So the squares with the longest way still to
// go after them, the low steps, come first: left to the runs, the spans that
// start last fall behind, and the end of the pass is one span trailing the
// next, one core each, while the others wait.
//
// Wider spans keep a column block's sums on one core for `span` tiles, where
// a tile of one block finds them last written on another core, at the cost
// of fewer squares to run side by side at the start and the end of the pass.
class TileWavefront {
public:
    TileWavefront(const BlendColumns& columns, const BlendScheduleRoom& room, std::size_t span)
        : columns_(columns), count_(columns.count), span_(span), spans_(BlendSpanCount(columns.count, span)),
          waiting_(room.waiting), steps_(room.steps), ready_(room.ready) {
        for (std::size_t t = 0; t < spans_; ++t) {
            waiting_[Index(t, t)] = t >= 1 ? 1 : 0;
            for (std::size_t j = 0; j < t; ++j) waiting_[Index(t, j)] = static_cast<std::uint8_t>(1 + (j >= 1 ? 1 : 0));
        }
        // Step s holds the squares (s - j, j) with j <= s - j < spans.
        for (std::size_t s = 0; s + 1 < 2 * spans_; ++s) {
            Unfinished(s) = static_cast<std::uint16_t>(s / 2 + 1 - (s >= spans_ ? s - spans_ + 1 : 0));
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

    std::uint16_t& Unfinished(std::size_t step) { return steps_[step * kBlendStepStride]; }

    // True once the last of the square's earlier steps has told it.
    bool Ready(std::size_t t, std::size_t j) {
        return std::atomic_ref<std::uint8_t>(waiting_[Index(t, j)]).fetch_sub(1, std::memory_order_acq_rel) == 1;
    }

    // Whether a run may go on into square (t, j). The lowest step only
    // guides the order, so it is read and kept without ordering.
    bool MayGoOn(std::size_t t, std::size_t j) const {
        return t + j <= lowest_.load(std::memory_order_relaxed) + kRunAhead;
    }

    // Square (t, j) is done: the lowest step with a square to finish moves
    // on past the steps now finished.
    void Finished(std::size_t t, std::size_t j) {
        if (std::atomic_ref<std::uint16_t>(Unfinished(t + j)).fetch_sub(1, std::memory_order_relaxed) != 1) return;
        std::size_t low = lowest_.load(std::memory_order_relaxed);
        while (low + 1 < 2 * spans_ &&
               std::atomic_ref<std::uint16_t>(Unfinished(low)).load(std::memory_order_relaxed) == 0) {
            if (lowest_.compare_exchange_weak(low, low + 1, std::memory_order_relaxed)) ++low;
        }
    }

    // A ready square in the heap: the larger, the sooner it runs.
    static std::uint32_t Urgency(std::size_t t, std::size_t j) {
        return static_cast<std::uint32_t>((0xffff - (t + j)) << 16 | t);
    }

    // Puts ready square (t, j) in the heap, and starts a task that runs the
    // most urgent square there. Each task takes one square and every square
    // comes with one task, so a task always finds one.
    void Queue(std::size_t t, std::size_t j) {
        HandOut(edges);
        {
            const std::lock_guard lock(readyLock_);
            ready_[readyCount_++] = Urgency(t, j);
            std::push_heap(ready_.begin(), ready_.begin() + static_cast<std::ptrdiff_t>(readyCount_));
        }
        tasks_.run(Handed<edges>([this] {
            std::uint32_t urgency;
            {
                const std::lock_guard lock(readyLock_);
                std::pop_heap(ready_.begin(), ready_.begin() + static_cast<std::ptrdiff_t>(readyCount_));
                urgency = ready_[--readyCount_];
            }
            TakeOver(&edges.out);
            const std::size_t t = urgency & 0xffff;
            RunFrom(t, 0xffff - (urgency >> 16) - t);
        }));
    }

    // Queues square (t, j) once it is ready.
    void Tell(std::size_t t, std::size_t j) {
        if (t < spans_ && Ready(t, j)) Queue(t, j);
    }

    // Where a run of tiles of one row block stands, for its hooks.
    struct RowRun {
        TileWavefront* wavefront;
        std::size_t t;   // one block: the row block
        std::size_t end; // wider spans: where the square's columns end for the row block
    };

    // One block: takes tile (t, j) into the run of the tile before it in row
    // block t, if that run is all the tile still waits for and the run may go
    // on so far; else the run ends and RunFrom decides.
    static bool Extend(void* self, std::size_t j0) {
        const RowRun& run = *static_cast<RowRun*>(self);
        if (!run.wavefront->MayGoOn(run.t, j0 / kBlendBlock)) return false;
        std::uint8_t last = 1;
        return std::atomic_ref<std::uint8_t>(run.wavefront->waiting_[Index(run.t, j0 / kBlendBlock)])
            .compare_exchange_strong(last, 0, std::memory_order_acq_rel);
    }

    // One block: tile (t, j) is done, and block j meets block t + 1 next.
    static void Done(void* self, std::size_t j0) {
        const RowRun& run = *static_cast<RowRun*>(self);
        run.wavefront->Tell(run.t + 1, j0 / kBlendBlock);
        run.wavefront->Finished(run.t, j0 / kBlendBlock);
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
            const std::size_t last = RunTile(columns_, t * kBlendBlock, j * kBlendBlock, tile, &hooks) / kBlendBlock;
            if (last == t) Finished(t, t); // the own tile, which calls no hook
            return last;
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
        Finished(t, j);
        return j;
    }

    // Runs square (t, j) and goes on into span t's next square, here if it
    // is ready and not too far ahead, else through the queue; every other
    // span it met goes on through the queue too. The own square tells no
    // other span: it meets span t + 1 next.
    void RunFrom(std::size_t t, std::size_t j) {
        for (;;) {
            alignas(64) double tile[kBlendTile];
            j = RunSquare(t, j, tile);
            if (j + 1 >= spans_) break;
            const std::size_t tt = std::max(t, j + 1), tj = std::min(t, j + 1);
            if (!Ready(tt, tj)) break;
            if (!MayGoOn(tt, tj)) {
                Queue(tt, tj);
                break;
            }
            t = tt;
            j = tj;
        }
    }

    const BlendColumns& columns_;
    std::size_t count_;
    std::size_t span_;
    std::size_t spans_;
    std::span<std::uint8_t> waiting_;
    std::span<std::uint16_t> steps_;
    std::span<std::uint32_t> ready_;
    // Each on a cache line of its own: every run reads the first, every
    // hand-over takes the second.
    alignas(64) std::atomic<std::size_t> lowest_{0};
    alignas(64) tbb::spin_mutex readyLock_;
    std::size_t readyCount_ = 0;
    tbb::task_group tasks_;
};

} // namespace

void RunTileWavefront(const BlendColumns& columns, const BlendScheduleRoom& room, std::size_t span) {
    TileWavefront(columns, room, span).Run();
}

} // namespace rivuly
