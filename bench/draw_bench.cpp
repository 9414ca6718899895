// One frame of every tail, on the raster surface the window shows and on the
// recording surface, after the tails have filled.
#include <string>

#include <benchmark/benchmark.h>

#include "model/swarm.h"
#include "render/draw.h"
#include "render/raster_surface.h"
#include "render/recording_surface.h"

namespace {

// Builds a new swarm on each call. The benchmark library may call a benchmark function several
// times while settling its iteration count, so these ticks are repeated, but outside the timed
// loop.
rivuly::Swarm FilledSwarm(long count) {
    rivuly::Swarm swarm;
    swarm.Load(std::to_string(count));
    for (int n = 0; n < 12; ++n) swarm.Tick(false);
    return swarm;
}

void BM_DrawRaster(benchmark::State& state) {
    const rivuly::Swarm swarm = FilledSwarm(state.range(0));
    rivuly::RasterSurface surface;
    for (auto _ : state) {
        // The swarm is const and never ticks here, so each iteration draws the same state.
        rivuly::Draw(swarm, state.range(1) != 0, surface);
        benchmark::DoNotOptimize(surface.Image().constBits());
    }
}
// The product gives four runs: 100/0, 100/1, 1000/0 and 1000/1, read back as range(0) and
// range(1).
BENCHMARK(BM_DrawRaster)->ArgsProduct({{100, 1000}, {0, 1}})->ArgNames({"count", "threeD"})
    ->Unit(benchmark::kMicrosecond);

void BM_DrawRecording(benchmark::State& state) {
    const rivuly::Swarm swarm = FilledSwarm(state.range(0));
    rivuly::RecordingSurface surface;
    for (auto _ : state) {
        // Runs inside the timed loop, so its cost counts towards every frame.
        surface.Forget();
        rivuly::Draw(swarm, state.range(1) != 0, surface);
        benchmark::DoNotOptimize(surface.Operations().data());
    }
}
BENCHMARK(BM_DrawRecording)->ArgsProduct({{100, 1000}, {0, 1}})->ArgNames({"count", "threeD"})
    ->Unit(benchmark::kMicrosecond);

} // namespace
