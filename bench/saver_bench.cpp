// The screensaver's tick and its frame at a screen's size, as it runs them:
// a swarm loaded with the saver's settings, flat tails, walls that wrap,
// and at most the saver's default share of the cores.
#include <algorithm>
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

// Arguments: width, height, swimmers.
void BM_SaverFrame(benchmark::State& state) {
    const rivuly::saver::Options options;
    tbb::global_control limit(tbb::global_control::max_allowed_parallelism,
                              static_cast<std::size_t>(std::max(1, tbb::info::default_concurrency() / 2)));
    rivuly::Swarm swarm;
    swarm.Load(std::to_string(state.range(2)));
    swarm.SetNoise(options.jitter);
    for (int n = 0; n < kTicks; ++n) swarm.Tick(false);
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
    const rivuly::saver::Options options;
    tbb::global_control limit(tbb::global_control::max_allowed_parallelism,
                              static_cast<std::size_t>(std::max(1, tbb::info::default_concurrency() / 2)));
    rivuly::Swarm swarm;
    swarm.Load(std::to_string(state.range(0)));
    swarm.SetNoise(options.jitter);
    for (int n = 0; n < kTicks; ++n) swarm.Tick(false);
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
