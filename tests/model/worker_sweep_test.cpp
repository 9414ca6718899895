// The same swarm gives the same bits whatever the number of worker threads:
// the worker count is swept from one up to the machine's cores and back down,
// and every run's final state must equal the first one's exactly.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include <tbb/global_control.h>
#include <tbb/info.h>
#include <tbb/task_arena.h>

#include "model/blend_sums.h"
#include "model/swarm.h"

namespace {

using rivuly::Swarm;

// Every bit of the state a tick leaves: the swimmers' fields, their tails in
// age order and the generator.
std::vector<std::uint32_t> StateBits(const Swarm& swarm) {
    std::vector<std::uint32_t> bits;
    for (const rivuly::Swimmer& s : swarm.Swimmers()) {
        for (float f : {s.x0, s.y0, s.x, s.y, s.vx, s.vy, s.ox, s.oy, s.wsum}) {
            bits.push_back(std::bit_cast<std::uint32_t>(f));
        }
        bits.push_back(s.color);
    }
    const rivuly::Tail& tail = swarm.Tail();
    for (int i = 0; i < tail.Count(); ++i) {
        for (int age = 0; age < rivuly::Tail::kLength; ++age) {
            bits.push_back(std::bit_cast<std::uint32_t>(tail.At(age, i).x));
            bits.push_back(std::bit_cast<std::uint32_t>(tail.At(age, i).y));
        }
    }
    bits.push_back(swarm.Rnd().State());
    return bits;
}

// A run that reaches every part of a tick: a drag, walls, the pin and jitter.
std::vector<std::uint32_t> RunOn(int count, int ticks, int workers) {
    tbb::global_control limit(tbb::global_control::max_allowed_parallelism, static_cast<std::size_t>(workers));
    tbb::task_arena arena(workers);
    return arena.execute([&] {
        Swarm swarm;
        EXPECT_EQ(swarm.Load(std::to_string(count)), rivuly::CountReading::kAccepted);
        swarm.Blocked[rivuly::kTop] = true;
        swarm.Blocked[rivuly::kLeft] = true;
        swarm.MouseX = 20;
        swarm.MouseY = 70;
        for (int t = 0; t < ticks; ++t) {
            swarm.Pressed = t < ticks / 2;
            swarm.Tick(t % 3 == 0);
        }
        return StateBits(swarm);
    });
}

// 1, 2, ..., cores, ..., 2, 1.
std::vector<int> WorkerSweep() {
    const int cores = tbb::info::default_concurrency();
    std::vector<int> sweep;
    for (int w = 1; w <= cores; ++w) sweep.push_back(w);
    for (int w = cores - 1; w >= 1; --w) sweep.push_back(w);
    return sweep;
}

struct Sweep {
    const char* name;
    int count;
    int ticks;
};

void PrintTo(const Sweep& s, std::ostream* out) { *out << s.count << " swimmers, " << s.ticks << " ticks"; }

class WorkerSweepTest : public testing::TestWithParam<Sweep> {};

TEST_P(WorkerSweepTest, EveryWorkerCountGivesTheSameBits) {
    const Sweep& s = GetParam();
    const std::vector<int> sweep = WorkerSweep();
    const std::vector<std::uint32_t> first = RunOn(s.count, s.ticks, sweep.front());
    for (std::size_t k = 1; k < sweep.size(); ++k) {
        ASSERT_EQ(RunOn(s.count, s.ticks, sweep[k]), first) << sweep[k] << " workers, step " << k << " of the sweep";
    }
}

// Row by row over threads, and tile by tile.
INSTANTIATE_TEST_SUITE_P(Passes, WorkerSweepTest,
                         testing::Values(Sweep{"Rows", static_cast<int>(rivuly::kThreadedBlendFrom) + 44, 40},
                                         Sweep{"Tiles", static_cast<int>(rivuly::kTiledBlendFrom) + 52, 3}),
                         [](const testing::TestParamInfo<Sweep>& info) { return std::string(info.param.name); });

} // namespace
