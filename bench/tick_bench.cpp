// One tick of the swarm at several counts.
#include <string>

#include <benchmark/benchmark.h>

#include "model/swarm.h"

namespace {

void BM_Tick(benchmark::State& state) {
    rivuly::Swarm swarm;
    swarm.Load(std::to_string(state.range(0)));
    for (auto _ : state) swarm.Tick(false);
    state.SetItemsProcessed(state.iterations() * state.range(0) * (state.range(0) - 1));
}
BENCHMARK(BM_Tick)->Arg(100)->Arg(1000)->Arg(4000)->Unit(benchmark::kMicrosecond);

} // namespace
