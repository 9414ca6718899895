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

#include "model/tsan_edges.h"

#include "model/blend_sums.h"
#include "model/numbers.h"

namespace rivuly {

HWY_EXPORT(BlendRows);
HWY_EXPORT(BlendAll);
HWY_EXPORT(BlendTile);
HWY_EXPORT(BlendPairsOnce);
HWY_EXPORT(BlendTarget);

namespace {

// Padding after the swimmers of each array, so that a group of vectors or a
// block that starts at the last swimmer reads no further than its own array.
constexpr std::size_t kPadding = kBlendBlock;
constexpr std::size_t kArrays = 10;
constexpr std::size_t kTile = kBlendBlock * kBlendBlock;

// Every array starts on a cache line, so that no vector of the pass
// straddles two lines, and the arrays lie 40 doubles off a multiple of 4 KiB
// from each other, so that a load from one array is never taken for a load
// of what was just stored at the same offset in another.
constexpr std::size_t kLine = 64 / sizeof(double);
constexpr std::size_t kPage = 4096 / sizeof(double);
constexpr std::size_t kSkew = 40;
static_assert(kSkew % kLine == 0 && kPadding % kLine == 0);

std::size_t Stride(std::size_t count) { return (count + kPadding + kPage - 1) / kPage * kPage + kSkew; }

// Rows handed to one worker at a time.
constexpr std::size_t kRowsPerTask = 64;

// After the fast pass of swimmers begin .. end - 1: a sum that overflowed
// reads as an infinity where Store would have saturated it. An infinity never
// comes back to finite under finite terms, so a row whose sums are all finite
// has exactly the plain loop's bits, and any other row is redone with the
// plain loop.
void RedoOverflowed(std::span<Swimmer> swimmers, const BlendColumns& columns, std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
        Swimmer& s = swimmers[i];
        if (!std::isfinite(s.x) || !std::isfinite(s.y) || !std::isfinite(s.wsum)) {
            s.x = static_cast<float>(columns.x[i]);
            s.y = static_cast<float>(columns.y[i]);
            s.wsum = static_cast<float>(columns.wsum[i]);
            BlendRowLiteral(swimmers, i);
        }
    }
}

} // namespace

void BlendRowLiteral(std::span<Swimmer> swimmers, std::size_t i) {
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

void BlendSumsLiteral(std::span<Swimmer> swimmers) {
    for (std::size_t i = 0; i < swimmers.size(); ++i) BlendRowLiteral(swimmers, i);
}

std::span<std::uint8_t> BlendScratch::Waiting(std::size_t tiles) {
    if (waiting_.size() < tiles) waiting_.resize(tiles);
    return {waiting_.data(), tiles};
}

void BlendScratch::Reserve(std::size_t count) {
    const std::size_t size = kArrays * Stride(count) + kTile + kLine;
    if (values_.size() < size) values_.resize(size);
    const std::size_t blocks = (count + kBlendBlock - 1) / kBlendBlock;
    if (waiting_.size() < blocks * (blocks + 1) / 2) waiting_.resize(blocks * (blocks + 1) / 2);
}

BlendColumns BlendScratch::Fill(std::span<const Swimmer> swimmers) {
    const std::size_t n = swimmers.size();
    Reserve(n);
    const std::size_t stride = Stride(n);
    const std::size_t misaligned = reinterpret_cast<std::uintptr_t>(values_.data()) / sizeof(double) % kLine;
    double* const base = values_.data() + (kLine - misaligned) % kLine;
    double* column[kArrays];
    for (std::size_t a = 0; a < kArrays; ++a) column[a] = base + a * stride;
    bool finite = true;
    double left = HUGE_VAL, right = -HUGE_VAL, top = HUGE_VAL, bottom = -HUGE_VAL;
    // For the tame test: whether every start of a sum is +0 or at least
    // 2^-103, the largest start and velocity, the smallest velocity not 0.
    bool starts = true;
    double start = 0, fastest = 0, slowest = HUGE_VAL;
    const auto startsWell = [](float v) {
        return v == 0 ? !std::signbit(v) : std::fabs(v) >= 0x1p-103f;
    };
    const auto velocity = [&](float v) {
        const double speed = std::fabs(static_cast<double>(v));
        fastest = std::max(fastest, speed);
        if (speed != 0) slowest = std::min(slowest, speed);
    };
    for (std::size_t i = 0; i < n; ++i) {
        const Swimmer& s = swimmers[i];
        finite = finite && std::isfinite(s.ox) && std::isfinite(s.oy) && std::isfinite(s.vx) && std::isfinite(s.vy) &&
                 std::isfinite(s.x) && std::isfinite(s.y) && std::isfinite(s.wsum);
        left = std::min(left, static_cast<double>(s.ox));
        right = std::max(right, static_cast<double>(s.ox));
        top = std::min(top, static_cast<double>(s.oy));
        bottom = std::max(bottom, static_cast<double>(s.oy));
        starts = starts && startsWell(s.x) && startsWell(s.y) && startsWell(s.wsum);
        start = std::max({start, std::fabs(static_cast<double>(s.x)), std::fabs(static_cast<double>(s.y))});
        velocity(s.vx);
        velocity(s.vy);
        column[0][i] = s.ox;
        column[1][i] = s.oy;
        column[2][i] = s.vx;
        column[3][i] = s.vy;
        column[4][i] = s.x;
        column[5][i] = s.y;
        column[6][i] = s.wsum;
        column[7][i] = s.x;
        column[8][i] = s.y;
        column[9][i] = s.wsum;
    }
    // The padding lanes compute sums nobody stores; keep them plain zeros.
    for (std::size_t a = 0; a < kArrays; ++a) std::fill(column[a] + n, column[a] + n + kPadding, 0.0);
    // Every rounding of the pass is monotonic, so no distance is longer than
    // the diagonal of the box around all swimmers, computed the same way.
    const double width = right - left, height = bottom - top;
    const double diagonal = std::sqrt(width * width + height * height);
    const bool far = !(diagonal <= FLT_MAX);
    // Tame: the sums of the pass start at +0 or at a multiple of 2^-126 (a
    // single of at least 2^-103), every weight is at least 2^-73 and every
    // term w * v is 0 or at least 2^-73 (with a factor of two to spare on
    // each bound), so every partial sum is a multiple of 2^-126: 0, or a
    // normal single. No sum comes near the largest single, and none is -0,
    // since a sum only turns -0 from a start of -0.
    const double reach = std::max(diagonal, 1.0) * (1 + 0x1p-20);
    const double lightest = 0.5 / (reach * reach * reach);
    const bool tame = finite && diagonal <= 0x1p20 && starts && lightest >= 0x1p-73 &&
                      (slowest == HUGE_VAL || slowest * lightest >= 0x1p-72) &&
                      start + static_cast<double>(n) * fastest <= 0x1p100;
    return {column[0], column[1], column[2], column[3], column[4], column[5], column[6],
            column[7], column[8], column[9], base + kArrays * stride, n, finite, far, tame};
}

namespace {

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
        HandOver(&fork_);
        tasks_.run([this] { RunFrom(0, 0); });
        tasks_.wait();
        TakeOver(&join_);
    }

private:
    static std::size_t Index(std::size_t t, std::size_t j) { return t * (t + 1) / 2 + j; }

    // True once the last of the tile's earlier steps has told it.
    bool Ready(std::size_t t, std::size_t j) {
        return std::atomic_ref<std::uint8_t>(waiting_[Index(t, j)]).fetch_sub(1, std::memory_order_acq_rel) == 1;
    }

    // Runs tile (t, j), then whichever of the tiles it hands on to are ready:
    // one here, the other as a task of its own.
    void RunFrom(std::size_t t, std::size_t j) {
        TakeOver(&fork_);
        for (;;) {
            alignas(64) double tile[kTile];
            HWY_DYNAMIC_DISPATCH(BlendTile)(columns_, t * kBlendBlock, j * kBlendBlock, tile);
            // Block t meets block j + 1 next, block j meets block t + 1.
            bool nextOfT = false, nextOfJ = false;
            std::size_t tt = 0, tj = 0;
            if (j + 1 < blocks_) {
                tt = std::max(t, j + 1);
                tj = std::min(t, j + 1);
                nextOfT = Ready(tt, tj);
            }
            if (j != t && t + 1 < blocks_) nextOfJ = Ready(t + 1, j);
            if (nextOfT && nextOfJ) {
                const std::size_t ot = t + 1, oj = j;
                HandOver(&fork_);
                tasks_.run([this, ot, oj] { RunFrom(ot, oj); });
            } else if (nextOfJ) {
                tt = t + 1;
                tj = j;
            } else if (!nextOfT) {
                HandOver(&join_);
                return;
            }
            t = tt;
            j = tj;
        }
    }

    const BlendColumns& columns_;
    std::size_t blocks_;
    std::span<std::uint8_t> waiting_;
    tbb::task_group tasks_;
    char fork_ = 0; // the edges of the hand-overs for ThreadSanitizer
    char join_ = 0;
};

void BlendTilesOverThreads(std::span<Swimmer> swimmers, const BlendColumns& columns, std::span<std::uint8_t> waiting) {
    const std::size_t n = swimmers.size();
    TileSchedule(swimmers, columns, waiting).Run();
    const char fork = 0, join = 0;
    HandOver(&fork);
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, n, kRowsPerTask),
                      [&](const tbb::blocked_range<std::size_t>& rows) {
                          TakeOver(&fork);
                          for (std::size_t i = rows.begin(); i < rows.end(); ++i) {
                              swimmers[i].x = static_cast<float>(columns.sx[i]);
                              swimmers[i].y = static_cast<float>(columns.sy[i]);
                              swimmers[i].wsum = static_cast<float>(columns.swsum[i]);
                          }
                          RedoOverflowed(swimmers, columns, rows.begin(), rows.end());
                          HandOver(&join);
                      });
    TakeOver(&join);
}

// The pass over threads row by row, every pair's weight computed twice: each
// row reads only the copies in `columns` and the fields the pass never
// writes, and writes only its own swimmer's sums.
void BlendRowsOverThreads(std::span<Swimmer> swimmers, const BlendColumns& columns) {
    const char fork = 0, join = 0;
    HandOver(&fork);
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, swimmers.size(), kRowsPerTask),
                      [&](const tbb::blocked_range<std::size_t>& rows) {
                          TakeOver(&fork);
                          HWY_DYNAMIC_DISPATCH(BlendRows)(columns, rows.begin(), rows.end(), swimmers.data());
                          RedoOverflowed(swimmers, columns, rows.begin(), rows.end());
                          HandOver(&join);
                      },
                      tbb::simple_partitioner());
    TakeOver(&join);
}

} // namespace

void BlendSums(std::span<Swimmer> swimmers, BlendScratch& scratch, BlendThreads threads) {
    const BlendColumns columns = scratch.Fill(swimmers);
    const std::size_t n = swimmers.size();
    if (!columns.finite) { // never so in a tick: its fields are all finite
        BlendSumsLiteral(swimmers);
        return;
    }
    if (threads == BlendThreads::kOne || n < kThreadedBlendFrom) {
        HWY_DYNAMIC_DISPATCH(BlendAll)(columns, swimmers.data());
        RedoOverflowed(swimmers, columns, 0, n);
    } else if (n >= kTiledBlendFrom && HWY_DYNAMIC_DISPATCH(BlendPairsOnce)()) {
        BlendTilesOverThreads(swimmers, columns, scratch.Waiting(TileSchedule::TileCount(n)));
    } else {
        BlendRowsOverThreads(swimmers, columns);
    }
}

std::int64_t BlendTarget() { return HWY_DYNAMIC_DISPATCH(BlendTarget)(); }

} // namespace rivuly

#endif // HWY_ONCE
