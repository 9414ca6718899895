// The pairwise pass of a tick and the whole tick, at several counts, on
// states from real runs. Every benchmark counts the ordered pairs of swimmers
// it has weighed (pairs_per_second).
//
//   BM_Blend/N           the pass as Tick runs it, on as many threads as the
//                        program uses (the `threads` counter)
//   BM_BlendOneThread/N  the same kernel on the calling thread only
//   BM_BlendLiteral/N    BlendSumsPlain, the plain loop it must agree with bit
//                        for bit
//   BM_SqrtDivFloor/N    one double square root and one double division per
//                        ordered pair and nothing else, vectorised like the
//                        kernel: the floor of the method
//   BM_Tick/N            a whole Tick
//   BM_BlendOneThread_T/4096, BM_SqrtDivFloor_T/4096
//                        the kernel and its floor with the instruction set
//                        pinned to T, for every T this machine has (AVX3,
//                        AVX2, SSE4, ...): each width against its own floor
//   BM_BlendOneThreadBaseline_T/4096
//                        with RIVULY_BENCH_BASELINE (bench/CMakeLists.txt),
//                        another tree's pass, pinned alike, in the same
//                        process: after a check that it gives this tree's
//                        bits on the benchmark's state
//   BM_BlendBaseline/N   with RIVULY_BENCH_BASELINE, that tree's pass on as
//                        many threads as BM_Blend, after the same check
//
// Highway compiles the floor once per instruction set, by including this
// file again for each; the benchmarks themselves are in the HWY_ONCE part.

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "bench/blend_bench.cpp"
#include "hwy/foreach_target.h" // IWYU pragma: keep

#include "hwy/highway.h"

HWY_BEFORE_NAMESPACE();
namespace rivuly_bench {
namespace HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

// For every lane i below `rows` and every j below n - 1: 1 / sqrt(a_i + a_j),
// summed per lane so that nothing is optimised away. With `rows` a multiple of
// the group, that is exactly rows * (n - 1) square roots and divisions.
double SqrtDivFloor(const double* a, std::size_t rows, std::size_t n) {
    const hn::ScalableTag<double> d;
    using V = hn::Vec<decltype(d)>;
    constexpr std::size_t kVectors = 4;
    const std::size_t lanes = hn::Lanes(d);
    const V one = hn::Set(d, 1.0);
    V total = hn::Zero(d);
    for (std::size_t first = 0; first + kVectors * lanes <= rows; first += kVectors * lanes) {
        V ai[kVectors], sum[kVectors];
        for (std::size_t k = 0; k < kVectors; ++k) {
            ai[k] = hn::LoadU(d, a + first + k * lanes);
            sum[k] = hn::Zero(d);
        }
        for (std::size_t j = 0; j + 1 < n; ++j) {
            const V aj = hn::Set(d, a[j]);
            for (std::size_t k = 0; k < kVectors; ++k) {
                sum[k] = hn::Add(sum[k], hn::Div(one, hn::Sqrt(hn::Add(ai[k], aj))));
            }
        }
        for (std::size_t k = 0; k < kVectors; ++k) total = hn::Add(total, sum[k]);
    }
    return hn::GetLane(hn::SumOfLanes(d, total));
}

} // namespace HWY_NAMESPACE
} // namespace rivuly_bench
HWY_AFTER_NAMESPACE();

#if HWY_ONCE

#include <chrono>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <tbb/task_arena.h>

#include "hwy/targets.h"

#include "bench/blend_baseline.h"
#include "bench/running_swarm.h"
#include "model/blend_sums.h"
#include "model/swarm.h"

namespace rivuly_bench {

HWY_EXPORT(SqrtDivFloor);

namespace {

using rivuly::Swarm;
using rivuly::Swimmer;

constexpr int kWarmTicks = 40;

// A swarm stepped a few dozen ticks from Start with the default noise, made
// once per count and shared by the benchmarks.
const Swarm& RealRun(std::int64_t count) {
    static std::map<std::int64_t, Swarm> runs;
    auto found = runs.find(count);
    if (found == runs.end()) found = runs.emplace(count, rivuly::RunningSwarm(static_cast<int>(count), kWarmTicks)).first;
    return found->second;
}

// The swimmers as the pairwise pass finds them: the sums start at the
// position, wsum at 0.
std::vector<Swimmer> PassInput(std::int64_t count) {
    const auto swimmers = RealRun(count).Swimmers();
    std::vector<Swimmer> input(swimmers.begin(), swimmers.end());
    for (Swimmer& s : input) {
        s.ox = s.x;
        s.oy = s.y;
        s.wsum = 0;
    }
    return input;
}

// Times the benchmark's loop by the clock on the wall, so that threaded runs
// count their workers' time too, and reports the ordered pairs weighed per
// second of it: count * (count - 1) per iteration unless the run says
// otherwise. (Google Benchmark's own rates would follow the calling thread's
// CPU time.)
class PairClock {
public:
    explicit PairClock(benchmark::State& state) : state_(state), start_(std::chrono::steady_clock::now()) {}
    void Stop(double pairs = 0) {
        const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start_;
        const double n = static_cast<double>(state_.range(0));
        if (pairs == 0) pairs = n * (n - 1);
        state_.counters["pairs_per_second"] = static_cast<double>(state_.iterations()) * pairs / wall.count();
    }

private:
    benchmark::State& state_;
    std::chrono::steady_clock::time_point start_;
};

void CountThreads(benchmark::State& state) {
    state.counters["threads"] = tbb::this_task_arena::max_concurrency();
}

// Each iteration starts the pass from the same input; the copy is linear in
// the count and the pass quadratic.
template <typename Pass>
void RunPass(benchmark::State& state, Pass pass) {
    const std::vector<Swimmer> input = PassInput(state.range(0));
    std::vector<Swimmer> swimmers = input;
    PairClock clock(state);
    for (auto _ : state) {
        std::copy(input.begin(), input.end(), swimmers.begin());
        pass(swimmers);
        benchmark::DoNotOptimize(swimmers.data());
        benchmark::ClobberMemory();
    }
    clock.Stop();
}

void BM_Blend(benchmark::State& state) {
    rivuly::BlendScratch scratch;
    RunPass(state, [&](std::vector<Swimmer>& s) { rivuly::BlendSums(s, scratch, rivuly::BlendThreads::kAll); });
    CountThreads(state);
}

void BM_BlendOneThread(benchmark::State& state) {
    rivuly::BlendScratch scratch;
    RunPass(state, [&](std::vector<Swimmer>& s) { rivuly::BlendSums(s, scratch, rivuly::BlendThreads::kOne); });
}

#ifdef RIVULY_BENCH_BASELINE
// Times `baseline`, the other tree's pass, once it has given this tree's bits
// on the benchmark's state. It copies the swimmers in and out of that tree's
// own, two copies linear in the count that this tree's pass does not make.
void RunBaseline(benchmark::State& state, rivuly::BlendThreads threads, void (*baseline)(void*, std::size_t)) {
    if (BaselineSwimmerSize() != sizeof(Swimmer)) {
        state.SkipWithError("the baseline's swimmer is not this tree's");
        return;
    }
    std::vector<Swimmer> ours = PassInput(state.range(0)), theirs = ours;
    rivuly::BlendScratch scratch;
    rivuly::BlendSums(ours, scratch, threads);
    baseline(theirs.data(), theirs.size());
    if (std::memcmp(ours.data(), theirs.data(), ours.size() * sizeof(Swimmer)) != 0) {
        state.SkipWithError("the baseline's pass gives other bits than this tree's");
        return;
    }
    RunPass(state, [&](std::vector<Swimmer>& s) { baseline(s.data(), s.size()); });
}

void BM_BlendOneThreadBaseline(benchmark::State& state) {
    RunBaseline(state, rivuly::BlendThreads::kOne, BaselineBlendOneThread);
}

void BM_BlendBaseline(benchmark::State& state) {
    RunBaseline(state, rivuly::BlendThreads::kAll, BaselineBlend);
    CountThreads(state);
}
#endif

void BM_BlendLiteral(benchmark::State& state) {
    RunPass(state, [](std::vector<Swimmer>& s) { rivuly::BlendSumsPlain(s); });
}

void BM_SqrtDivFloor(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    // The rows are rounded up to whole groups of vectors (32 lanes covers
    // every instruction set), and the pairs counted are those computed.
    const std::size_t rows = (n + 31) / 32 * 32;
    std::vector<double> a(rows);
    for (std::size_t i = 0; i < a.size(); ++i) a[i] = 1.0 + static_cast<double>(i % 97) / 97.0;
    PairClock clock(state);
    for (auto _ : state) benchmark::DoNotOptimize(HWY_DYNAMIC_DISPATCH(SqrtDivFloor)(a.data(), rows, n));
    clock.Stop(static_cast<double>(rows) * static_cast<double>(n - 1));
}

void BM_Tick(benchmark::State& state) {
    Swarm swarm = RealRun(state.range(0));
    PairClock clock(state);
    for (auto _ : state) {
        swarm.Tick(false);
        benchmark::DoNotOptimize(swarm.Swimmers().data());
    }
    clock.Stop();
    CountThreads(state);
}

void Counts(benchmark::internal::Benchmark* b) {
    for (const int n : {100, 1000, 4096, 5000, 10000, 32767}) b->Arg(n);
    b->Unit(benchmark::kMillisecond);
}

void PlainCounts(benchmark::internal::Benchmark* b) {
    for (const int n : {100, 1000, 4096}) b->Arg(n);
    b->Unit(benchmark::kMillisecond);
}

// The Time column is the time on the wall; the CPU column is the calling
// thread's alone.
BENCHMARK(BM_Blend)->Apply(Counts);
BENCHMARK(BM_BlendOneThread)->Apply(Counts);
BENCHMARK(BM_BlendLiteral)->Apply(PlainCounts);
BENCHMARK(BM_SqrtDivFloor)->Apply(Counts);
BENCHMARK(BM_Tick)->Apply(Counts);
#ifdef RIVULY_BENCH_BASELINE
BENCHMARK(BM_BlendBaseline)->Apply(Counts);
#endif

// Runs `bench` with Highway's choice pinned to one instruction set.
template <void (*kBench)(benchmark::State&)>
void Pinned(benchmark::State& state, std::int64_t target) {
    hwy::SetSupportedTargetsForTest(target);
    kBench(state);
    hwy::SetSupportedTargetsForTest(0);
}

const bool kPinned = [] {
    for (const std::int64_t target : hwy::SupportedAndGeneratedTargets()) {
        const std::string name = hwy::TargetName(target);
        benchmark::RegisterBenchmark(("BM_BlendOneThread_" + name).c_str(), Pinned<BM_BlendOneThread>, target)
            ->Arg(4096)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_SqrtDivFloor_" + name).c_str(), Pinned<BM_SqrtDivFloor>, target)
            ->Arg(4096)
            ->Unit(benchmark::kMillisecond);
#ifdef RIVULY_BENCH_BASELINE
        benchmark::RegisterBenchmark(("BM_BlendOneThreadBaseline_" + name).c_str(), Pinned<BM_BlendOneThreadBaseline>,
                                     target)
            ->Arg(4096)
            ->Unit(benchmark::kMillisecond);
#endif
    }
    return true;
}();

} // namespace
} // namespace rivuly_bench

#endif // HWY_ONCE
