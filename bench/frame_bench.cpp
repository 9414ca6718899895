// One frame of every tail with the 3D look, as the window draws it: on the
// raster surface over the photograph, on many cores and on one, the same
// frame drawn with QPainter for scale, and one tick followed by its frame.
#include <map>

#include <benchmark/benchmark.h>

#include "bench/running_swarm.h"
#include "model/swarm.h"
#include "render/draw.h"
#include "render/qt/painter_surface.h"
#include "render/qt/raster_surface.h"
#include "render/recording_surface.h"

namespace {

constexpr int kTicks = 36; // from Start: tails filled, swimmers spread as in a real run

// A running swarm stepped kTicks times, made once per count, since a tick of
// a large swarm is slow.
const rivuly::Swarm& RealSwarm(long count) {
    static std::map<long, rivuly::Swarm> swarms;
    auto place = swarms.find(count);
    if (place == swarms.end())
        place = swarms.emplace(count, rivuly::RunningSwarm(static_cast<int>(count), kTicks)).first;
    return place->second;
}

const QImage& Water() {
    static const QImage water(QStringLiteral(RIVULY_WATER));
    return water;
}

// How many lines a 3D frame of the swarm draws.
long Segments(const rivuly::Swarm& swarm) {
    rivuly::RecordingSurface recording;
    rivuly::Draw(swarm, true, recording);
    return static_cast<long>(recording.Lines().size());
}

void CountSegments(benchmark::State& state, long segments) {
    state.counters["segments_per_second"] =
        benchmark::Counter(static_cast<double>(segments), benchmark::Counter::kIsIterationInvariantRate);
}

template <typename SurfaceType>
void DrawFrames(benchmark::State& state, SurfaceType& surface) {
    const rivuly::Swarm& swarm = RealSwarm(state.range(0));
    for (auto _ : state) {
        rivuly::Draw(swarm, true, surface);
        benchmark::DoNotOptimize(surface.Image().constBits());
    }
    CountSegments(state, Segments(swarm));
}

void BM_Frame(benchmark::State& state) {
    rivuly::RasterSurface surface(Water());
    DrawFrames(state, surface);
}

void BM_FrameOneThread(benchmark::State& state) {
    rivuly::RasterSurface surface(Water());
    surface.SetSharing(rivuly::RasterSurface::kOneThread);
    DrawFrames(state, surface);
}

void BM_FrameQPainter(benchmark::State& state) {
    rivuly::PainterSurface surface(Water());
    DrawFrames(state, surface);
}

// The window's Timer1 event: a tick, then its frame.
void BM_TickAndFrame(benchmark::State& state) {
    rivuly::Swarm swarm = RealSwarm(state.range(0));
    rivuly::RasterSurface surface(Water());
    // The window's surface and swarm have run before: one event here makes
    // the room that their first use makes there, once.
    swarm.Tick(false);
    rivuly::Draw(swarm, true, surface);
    surface.Finish();
    for (auto _ : state) {
        swarm.Tick(false);
        rivuly::Draw(swarm, true, surface);
        surface.Finish();
        benchmark::DoNotOptimize(surface.Image().constBits());
    }
    CountSegments(state, Segments(swarm));
}

void Counts(benchmark::internal::Benchmark* b) {
    for (const long count : {100, 1000, 10000, 32767}) b->Arg(count);
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_Frame)->Apply(Counts)->UseRealTime();
BENCHMARK(BM_FrameOneThread)->Apply(Counts);
BENCHMARK(BM_FrameQPainter)->Apply(Counts);
BENCHMARK(BM_TickAndFrame)->Apply(Counts)->MeasureProcessCPUTime()->UseRealTime();

} // namespace
