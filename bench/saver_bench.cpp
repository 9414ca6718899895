// The screensaver's tick and its frame at a screen's size, as it runs them:
// a swarm loaded with the saver's settings, flat tails, walls that wrap,
// and at most the saver's default share of the cores.
#include <algorithm>
#include <cstdint>
#include <string>

#include <benchmark/benchmark.h>
#include <oneapi/tbb/global_control.h>
#include <oneapi/tbb/info.h>

#include "model/swarm.h"
#include "render/draw.h"
#include "saver/options.h"
#include "saver/picture.h"

namespace {

constexpr int kTicks = 36; // from Start: tails filled, swimmers spread as in a real run

// The saver's default share of the cores, while it lives.
tbb::global_control SaversThreads() {
    return tbb::global_control(tbb::global_control::max_allowed_parallelism,
                               static_cast<std::size_t>(std::max(1, tbb::info::default_concurrency() / 2)));
}

// `count` swimmers with the saver's jitter, run kTicks ticks.
rivuly::Swarm SaversSwarm(std::int64_t count, const rivuly::saver::Options& options) {
    rivuly::Swarm swarm;
    swarm.Load(std::to_string(count));
    swarm.SetNoise(options.jitter);
    for (int n = 0; n < kTicks; ++n) swarm.Tick(false);
    return swarm;
}

// Arguments: width, height, swimmers.
void BM_SaverFrame(benchmark::State& state) {
    const rivuly::saver::Options options;
    const tbb::global_control limit = SaversThreads();
    rivuly::Swarm swarm = SaversSwarm(state.range(2), options);
    rivuly::saver::WindowPicture picture(QImage(QStringLiteral(RIVULY_WATER)), static_cast<int>(state.range(0)),
                                         static_cast<int>(state.range(1)));
    picture.Draw(swarm, options.threeD);
    for (auto _ : state) {
        swarm.Tick(false);
        picture.Draw(swarm, options.threeD);
        benchmark::DoNotOptimize(picture.TakeChangedRect());
    }
}

// The tick alone, as BM_SaverFrame runs it: what the frame comes on top of.
// Argument: swimmers.
void BM_SaverTick(benchmark::State& state) {
    const tbb::global_control limit = SaversThreads();
    rivuly::Swarm swarm = SaversSwarm(state.range(0), rivuly::saver::Options());
    for (auto _ : state) swarm.Tick(false);
}

BENCHMARK(BM_SaverTick)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

BENCHMARK(BM_SaverFrame)
    ->Args({1920, 1080, 1000})
    ->Args({3840, 2160, 10000})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

} // namespace
