// The pairwise pass: the plain loop, and the fast pass that gives its bits.
// Highway compiles the kernel of blend_kernel-inl.h once per instruction set
// by including this file again for each; the code outside HWY_ONCE is the part
// compiled every time.

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "model/blend_sums.cpp"
#include "hwy/foreach_target.h" // IWYU pragma: keep

#include "hwy/highway.h"
#include "model/blend_kernel-inl.h"

#if HWY_ONCE

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cfloat>
#include <cmath>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_group.h>

#include "common/tsan_edges.h"

#include "model/blend_sums.h"
#include "model/numbers.h"
#include "model/swarm.h"

namespace rivuly {

HWY_EXPORT(BlendRows);
HWY_EXPORT(BlendAll);
HWY_EXPORT(BlendTile);
HWY_EXPORT(BlendPairsOnce);
HWY_EXPORT(BlendTarget);
HWY_EXPORT(RoundTame);

namespace {

// Rows handed to one worker at a time.
constexpr std::size_t kRowsPerTask = 64;

// The weights of one tile between two blocks.
constexpr std::size_t kTile = kBlendBlock * kBlendBlock;

// The one way out of the fast pass: swimmers begin .. end - 1 take their
// sums from the pass's own arrays. A sum that overflowed reads as an infinity
// where Store would have saturated it. An infinity never comes back to finite
// under finite terms, so a row whose sums are all finite has exactly the
// plain loop's bits, and any other row is redone with the plain loop.
void CopyBack(std::span<Swimmer> swimmers, const BlendColumns& columns, std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
        Swimmer& s = swimmers[i];
        s.x = static_cast<float>(columns.sx[i]);
        s.y = static_cast<float>(columns.sy[i]);
        s.wsum = static_cast<float>(columns.swsum[i]);
        if (!std::isfinite(s.x) || !std::isfinite(s.y) || !std::isfinite(s.wsum)) {
            s.x = static_cast<float>(columns.x[i]);
            s.y = static_cast<float>(columns.y[i]);
            s.wsum = static_cast<float>(columns.wsum[i]);
            BlendRowPlain(swimmers, i);
        }
    }
}

} // namespace

void BlendRowPlain(std::span<Swimmer> swimmers, std::size_t i) {
    const std::size_t n = swimmers.size();
    Swimmer& me = swimmers[i];
    // The three sums live in the fields; locals of the same type round
    // exactly as the fields would.
    float x = me.x, y = me.y, wsum = me.wsum;
    for (std::size_t j = 0; j < n; ++j) {
        if (j == i) continue;
        const Swimmer& other = swimmers[j];
        const double dx = static_cast<double>(me.ox) - other.ox;
        const double dy = static_cast<double>(me.oy) - other.oy;
        float r = Store(std::sqrt(dx * dx + dy * dy));
        if (r < 1.0f) r = 1.0f;
        const double rd = r;
        const double w = 1.0 / (rd * rd * rd); // rd * rd is exact, so r^3 is rounded once
        x = Store(x + w * other.vx);
        y = Store(y + w * other.vy);
        wsum = Store(wsum + w);
    }
    me.x = x;
    me.y = y;
    me.wsum = wsum;
}

void BlendSumsPlain(std::span<Swimmer> swimmers) {
    for (std::size_t i = 0; i < swimmers.size(); ++i) BlendRowPlain(swimmers, i);
}

namespace {

// The edges of the hand-overs to the workers and back, for ThreadSanitizer
// (tsan_edges.h), at addresses a task finds before it reads anything of its
// own: oneTBB hands a task's memory on out of ThreadSanitizer's sight, so a
// task's first read of its captures would look unguarded.
char forkEdge = 0;
char joinEdge = 0;

// The pass over threads, each pair's weight computed once. The swimmers go
// in spans of `span` blocks. Row span R takes in column span K at step
// R + K, so the square of tiles between spans T and J (J <= T) serves both at
// the same step T + J. A square can run once both of its spans have finished
// their previous step; it then hands each span on to its next square.
// Squares of different spans run side by side, and every swimmer still takes
// its column blocks in ascending order: inside a square the row blocks of T go
// in ascending order, each through the column blocks of J in ascending order.
//
// With spans of one block a square is one tile, and a tile runs on into the
// next tile of its row block inside the kernel's pipeline when that tile
// waits for nothing else, so that the kernel's stages do not start and stop
// at every tile. Wider spans keep a column block's sums on one core for
// `span` tiles, where a tile of one block finds them last written on
// another core, at the cost of fewer squares to run side by side at the
// start and the end of the pass.
class TileSchedule {
public:
    TileSchedule(std::span<Swimmer> swimmers, const BlendColumns& columns, std::span<std::uint8_t> waiting,
                 std::size_t span)
        : columns_(columns), count_(swimmers.size()), span_(span), spans_(SpanCount(swimmers.size(), span)),
          waiting_(waiting) {
        for (std::size_t t = 0; t < spans_; ++t) {
            waiting_[Index(t, t)] = t >= 1 ? 1 : 0;
            for (std::size_t j = 0; j < t; ++j) waiting_[Index(t, j)] = static_cast<std::uint8_t>(1 + (j >= 1 ? 1 : 0));
        }
    }

    static std::size_t SpanCount(std::size_t n, std::size_t span) {
        return (n + kBlendBlock * span - 1) / (kBlendBlock * span);
    }
    static std::size_t SquareCount(std::size_t n, std::size_t span) {
        return SpanCount(n, span) * (SpanCount(n, span) + 1) / 2;
    }

    void Run() {
        HandOver(&forkEdge);
        tasks_.run([this] {
            TakeOver(&forkEdge);
            RunFrom(0, 0);
        });
        tasks_.wait();
        TakeOver(&joinEdge);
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
            HandOver(&forkEdge);
            tasks_.run([this, t, j] {
                TakeOver(&forkEdge);
                RunFrom(t, j);
            });
        }
    }

    struct Chain {
        TileSchedule* schedule;
        std::size_t t;   // one block: the row block
        std::size_t end; // wider spans: where the square's columns end for the row block
    };

    // One block: takes tile (t, j) into the run of the tile before it in row
    // block t, if that run is all the tile still waits for.
    static bool Extend(void* self, std::size_t j0) {
        const Chain& chain = *static_cast<Chain*>(self);
        std::uint8_t last = 1;
        return std::atomic_ref<std::uint8_t>(chain.schedule->waiting_[Index(chain.t, j0 / kBlendBlock)])
            .compare_exchange_strong(last, 0, std::memory_order_acq_rel);
    }

    // One block: tile (t, j) is done, and block j meets block t + 1 next.
    static void Done(void* self, std::size_t j0) {
        const Chain& chain = *static_cast<Chain*>(self);
        chain.schedule->Tell(chain.t + 1, j0 / kBlendBlock);
    }

    // Wider spans: the run goes on through the columns of the square.
    static bool ExtendInSquare(void* self, std::size_t j0) { return j0 < static_cast<Chain*>(self)->end; }
    static void DoneInSquare(void*, std::size_t) {}

    // Runs square (t, j); returns where the column block of the last tile run
    // starts, in spans.
    std::size_t RunSquare(std::size_t t, std::size_t j, double* tile) {
        if (span_ == 1) {
            Chain chain{this, t, 0};
            const BlendTileChain hooks{&TileSchedule::Extend, &TileSchedule::Done, &chain};
            return HWY_DYNAMIC_DISPATCH(BlendTile)(columns_, t * kBlendBlock, j * kBlendBlock, tile, &hooks) /
                   kBlendBlock;
        }
        const std::size_t width = kBlendBlock * span_;
        const std::size_t j0 = j * width;
        const std::size_t end = std::min(count_, (t + 1) * width);
        for (std::size_t t0 = t * width; t0 < end; t0 += kBlendBlock) {
            // In the own square each row block takes the blocks of its span
            // below it, then its own tile.
            Chain chain{this, t, t == j ? t0 : j0 + width};
            const BlendTileChain hooks{&TileSchedule::ExtendInSquare, &TileSchedule::DoneInSquare, &chain};
            if (j0 < chain.end) HWY_DYNAMIC_DISPATCH(BlendTile)(columns_, t0, j0, tile, &hooks);
            if (t == j) HWY_DYNAMIC_DISPATCH(BlendTile)(columns_, t0, t0, tile, nullptr);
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
            alignas(64) double tile[kTile];
            j = RunSquare(t, j, tile);
            if (j + 1 >= spans_) break;
            const std::size_t tt = std::max(t, j + 1), tj = std::min(t, j + 1);
            if (!Ready(tt, tj)) break;
            t = tt;
            j = tj;
        }
        HandOver(&joinEdge);
    }

    const BlendColumns& columns_;
    std::size_t count_;
    std::size_t span_;
    std::size_t spans_;
    std::span<std::uint8_t> waiting_;
    tbb::task_group tasks_;
};

void BlendTilesOverThreads(std::span<Swimmer> swimmers, const BlendColumns& columns, BlendScratch& scratch,
                           std::size_t span) {
    const std::size_t n = swimmers.size();
    TileSchedule(swimmers, columns, scratch.Waiting(TileSchedule::SquareCount(n, span)), span).Run();
    HandOver(&forkEdge);
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, n, kRowsPerTask),
                      [&](const tbb::blocked_range<std::size_t>& rows) {
                          TakeOver(&forkEdge);
                          CopyBack(swimmers, columns, rows.begin(), rows.end());
                          HandOver(&joinEdge);
                      });
    TakeOver(&joinEdge);
}

// The pass over threads row by row, every pair's weight computed twice: each
// row reads only the copies in `columns`, and writes only its own swimmer's
// sums.
void BlendRowsOverThreads(std::span<Swimmer> swimmers, const BlendColumns& columns) {
    HandOver(&forkEdge);
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, swimmers.size(), kRowsPerTask),
                      [&](const tbb::blocked_range<std::size_t>& rows) {
                          TakeOver(&forkEdge);
                          HWY_DYNAMIC_DISPATCH(BlendRows)(columns, rows.begin(), rows.end());
                          CopyBack(swimmers, columns, rows.begin(), rows.end());
                          HandOver(&joinEdge);
                      },
                      tbb::simple_partitioner());
    TakeOver(&joinEdge);
}

} // namespace

void BlendSums(std::span<Swimmer> swimmers, BlendScratch& scratch, BlendThreads threads) {
    const BlendColumns columns = scratch.Fill(swimmers);
    const std::size_t n = swimmers.size();
    if (!columns.finite) { // never so in a tick: its fields are all finite
        BlendSumsPlain(swimmers);
        return;
    }
    if (threads == BlendThreads::kOne || n < kThreadedBlendFrom) {
        HWY_DYNAMIC_DISPATCH(BlendAll)(columns);
        CopyBack(swimmers, columns, 0, n);
    } else if (n >= kTiledBlendFrom && HWY_DYNAMIC_DISPATCH(BlendPairsOnce)()) {
        BlendTilesOverThreads(swimmers, columns, scratch, BlendTileSpan(n));
    } else {
        BlendRowsOverThreads(swimmers, columns);
    }
}

std::size_t BlendTileSpan(std::size_t n) {
    return std::max<std::size_t>(1, TileSchedule::SpanCount(n, 1) / kBlendSpansAtLeast);
}

void BlendSumsTiled(std::span<Swimmer> swimmers, BlendScratch& scratch, std::size_t span) {
    const BlendColumns columns = scratch.Fill(swimmers);
    if (!columns.finite || !HWY_DYNAMIC_DISPATCH(BlendPairsOnce)()) {
        BlendSumsPlain(swimmers);
        return;
    }
    BlendTilesOverThreads(swimmers, columns, scratch, std::max<std::size_t>(span, 1));
}

std::int64_t BlendTarget() { return HWY_DYNAMIC_DISPATCH(BlendTarget)(); }

void BlendRoundTame(std::span<const double> in, std::span<double> out) {
    HWY_DYNAMIC_DISPATCH(RoundTame)(in.data(), out.data(), std::min(in.size(), out.size()));
}

} // namespace rivuly

#endif // HWY_ONCE
