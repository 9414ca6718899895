// The fast pass: which way through the pairs, on which threads. The kernel
// itself is in the blend_*-inl.h files, compiled once per instruction set by
// the sources that blend_kernel.h names.

#include "model/blend_sums.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include "common/tsan_edges.h"

#include "model/blend_kernel.h"
#include "model/blend_plain.h"
#include "model/blend_wavefront.h"

namespace rivuly {

namespace {

// Rows handed to one worker at a time.
constexpr std::size_t kRowsPerTask = 64;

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

// The whole pass on the calling thread, into the sums: tile by tile where the
// instruction set computes each pair's weight once (block T takes in the
// blocks before it, then its own), else row by row.
void BlendOnOneThread(const BlendColumns& c) {
    if (!BlendKernelTarget().weighsPairsOnce) {
        BlendRows(c, 0, c.count);
        return;
    }
    for (std::size_t t0 = 0; t0 < c.count; t0 += kBlendBlock) {
        if (t0 > 0) BlendTileRows(c, {.t0 = t0, .jBegin = 0, .jEnd = t0, .tile = c.tile, .hooks = nullptr});
        BlendOwnTile(c, t0);
    }
}

// The hand-overs to the workers and back, for ThreadSanitizer (tsan_edges.h).
TsanEdges edges;

void BlendTilesOverThreads(std::span<Swimmer> swimmers, const BlendColumns& columns, BlendScratch& scratch,
                           std::size_t span) {
    const std::size_t n = swimmers.size();
    RunTileWavefront(columns, scratch.Schedule(BlendSpanCount(n, span)), span);
    HandOut(edges);
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, n, kRowsPerTask),
                      Handed<edges>([&](const tbb::blocked_range<std::size_t>& rows) {
                          CopyBack(swimmers, columns, rows.begin(), rows.end());
                      }));
    TakeBack(edges);
}

// The pass over threads row by row, every pair's weight computed twice: each
// row reads only the copies in `columns`, and writes only its own swimmer's
// sums.
void BlendRowsOverThreads(std::span<Swimmer> swimmers, const BlendColumns& columns) {
    HandOut(edges);
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, swimmers.size(), kRowsPerTask),
                      Handed<edges>([&](const tbb::blocked_range<std::size_t>& rows) {
                          BlendRows(columns, rows.begin(), rows.end());
                          CopyBack(swimmers, columns, rows.begin(), rows.end());
                      }),
                      tbb::simple_partitioner());
    TakeBack(edges);
}

} // namespace

void BlendSums(std::span<Swimmer> swimmers, BlendScratch& scratch, BlendThreads threads) {
    const std::size_t n = swimmers.size();
    const BlendColumns columns = scratch.Fill(swimmers, threads == BlendThreads::kAll && n >= kThreadedBlendFrom);
    if (!columns.kind.finite) { // never so in a tick: its fields are all finite
        BlendSumsPlain(swimmers);
        return;
    }
    if (threads == BlendThreads::kOne || n < kThreadedBlendFrom) {
        BlendOnOneThread(columns);
        CopyBack(swimmers, columns, 0, n);
    } else if (n >= kTiledBlendFrom && BlendKernelTarget().weighsPairsOnce) {
        BlendTilesOverThreads(swimmers, columns, scratch, BlendTileSpan(n));
    } else {
        BlendRowsOverThreads(swimmers, columns);
    }
}

std::size_t BlendTileSpan(std::size_t n) {
    return std::max<std::size_t>(1, BlendSpanCount(n, 1) / kBlendSpansAtLeast);
}

void BlendSumsTiled(std::span<Swimmer> swimmers, BlendScratch& scratch, std::size_t span) {
    const BlendColumns columns = scratch.Fill(swimmers, true);
    if (!columns.kind.finite || !BlendKernelTarget().weighsPairsOnce) {
        BlendSumsPlain(swimmers);
        return;
    }
    BlendTilesOverThreads(swimmers, columns, scratch, std::max<std::size_t>(span, 1));
}

} // namespace rivuly
