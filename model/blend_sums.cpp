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

// The pass over threads, each pair's weight computed once. Row block R takes
// in column block K at step R + K, so the tile between blocks T and J
// (J <= T) serves both at the same step T + J. A tile can run once both of
// its blocks have finished their previous step; it then hands each block on
// to its next tile. Tiles of different blocks run side by side, and every
// swimmer still takes its column blocks in ascending order.
class TileSchedule {
public:
    TileSchedule(std::span<Swimmer> swimmers, const BlendColumns& columns, std::span<std::uint8_t> waiting)
        : columns_(columns), blocks_(BlockCount(swimmers.size())), waiting_(waiting) {
        for (std::size_t t = 0; t < blocks_; ++t) {
            waiting_[Index(t, t)] = t >= 1 ? 1 : 0;
            for (std::size_t j = 0; j < t; ++j) waiting_[Index(t, j)] = static_cast<std::uint8_t>(1 + (j >= 1 ? 1 : 0));
        }
    }

    static std::size_t BlockCount(std::size_t n) { return (n + kBlendBlock - 1) / kBlendBlock; }
    static std::size_t TileCount(std::size_t n) { return BlockCount(n) * (BlockCount(n) + 1) / 2; }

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

    // True once the last of the tile's earlier steps has told it.
    bool Ready(std::size_t t, std::size_t j) {
        return std::atomic_ref<std::uint8_t>(waiting_[Index(t, j)]).fetch_sub(1, std::memory_order_acq_rel) == 1;
    }

    // Takes tile (t, j) into the run of the tile before it in row block t,
    // if that run is all the tile still waits for.
    static bool Extend(void* self, std::size_t j0) {
        const Chain& chain = *static_cast<Chain*>(self);
        std::uint8_t last = 1;
        return std::atomic_ref<std::uint8_t>(chain.schedule->waiting_[Index(chain.t, j0 / kBlendBlock)])
            .compare_exchange_strong(last, 0, std::memory_order_acq_rel);
    }

    // Tile (t, j) is done: block j meets block t + 1 next, as a task of its
    // own once that tile is ready.
    static void Done(void* self, std::size_t j0) {
        const Chain& chain = *static_cast<Chain*>(self);
        TileSchedule& schedule = *chain.schedule;
        const std::size_t t = chain.t, j = j0 / kBlendBlock;
        if (t + 1 < schedule.blocks_ && schedule.Ready(t + 1, j)) {
            HandOver(&forkEdge);
            schedule.tasks_.run([&schedule, t, j] {
                TakeOver(&forkEdge);
                schedule.RunFrom(t + 1, j);
            });
        }
    }

    struct Chain {
        TileSchedule* schedule;
        std::size_t t;
    };

    // Runs tile (t, j) and the tiles of row block t it can take on after it;
    // hands block t on to its next tile, here if it is ready, and every
    // other block it met on to theirs, each as a task of its own. Its task
    // has taken the hand-over first.
    void RunFrom(std::size_t t, std::size_t j) {
        for (;;) {
            alignas(64) double tile[kTile];
            Chain chain{this, t};
            const BlendTileChain hooks{&TileSchedule::Extend, &TileSchedule::Done, &chain};
            j = HWY_DYNAMIC_DISPATCH(BlendTile)(columns_, t * kBlendBlock, j * kBlendBlock, tile, &hooks) /
                kBlendBlock;
            // The own tile tells no other block: it meets block t + 1 next.
            if (j + 1 >= blocks_) break;
            const std::size_t tt = std::max(t, j + 1), tj = std::min(t, j + 1);
            if (!Ready(tt, tj)) break;
            t = tt;
            j = tj;
        }
        HandOver(&joinEdge);
    }

    const BlendColumns& columns_;
    std::size_t blocks_;
    std::span<std::uint8_t> waiting_;
    tbb::task_group tasks_;
};

void BlendTilesOverThreads(std::span<Swimmer> swimmers, const BlendColumns& columns, std::span<std::uint8_t> waiting) {
    const std::size_t n = swimmers.size();
    TileSchedule(swimmers, columns, waiting).Run();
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
        BlendTilesOverThreads(swimmers, columns, scratch.Waiting(TileSchedule::TileCount(n)));
    } else {
        BlendRowsOverThreads(swimmers, columns);
    }
}

std::int64_t BlendTarget() { return HWY_DYNAMIC_DISPATCH(BlendTarget)(); }

void BlendRoundTame(std::span<const double> in, std::span<double> out) {
    HWY_DYNAMIC_DISPATCH(RoundTame)(in.data(), out.data(), std::min(in.size(), out.size()));
}

} // namespace rivuly

#endif // HWY_ONCE
