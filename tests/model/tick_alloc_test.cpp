// Once Rebuild has made the arrays and the first tick has run, a tick makes
// no allocation of its own, on one thread or on many. Counted by replacing the
// global operator new of this test program; the threading library's own
// bookkeeping does not go through it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <string>
#include <thread>

#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include "model/blend_sums.h"
#include "model/swarm.h"

namespace {
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
} // namespace

// Not inlined, nor the deletes below: the compiler would otherwise see
// malloc() and free() meet new- and delete-expressions.
[[gnu::noinline]] void* operator new(std::size_t size) {
    if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void* operator new[](std::size_t size) { return operator new(size); }
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

class TickAllocation : public testing::TestWithParam<int> {
protected:
    // The threading library starts its workers on first use, and that start
    // allocates: it is the library's bookkeeping, not the tick's. Keeping
    // every worker busy for a moment once makes them all before any count.
    static void SetUpTestSuite() {
        const int workers = tbb::this_task_arena::max_concurrency();
        tbb::parallel_for(0, 4 * workers, [](int) { std::this_thread::sleep_for(std::chrono::milliseconds(20)); });
    }
};

TEST_P(TickAllocation, NoneAfterTheFirstTick) {
    rivuly::Swarm swarm;
    ASSERT_EQ(swarm.Load(std::to_string(GetParam())), rivuly::CountReading::kAccepted);
    swarm.Pressed = true;
    swarm.MouseX = 30;
    swarm.MouseY = 50;
    swarm.Tick(true);
    allocations = 0;
    counting = true;
    for (int t = 0; t < 5; ++t) swarm.Tick(t % 2 == 0);
    counting = false;
    EXPECT_EQ(allocations.load(), 0);
}

TEST(TickAllocation, TheCounterSeesAnAllocation) {
    allocations = 0;
    counting = true;
    auto* leak = new std::string(100, 'x');
    counting = false;
    delete leak;
    EXPECT_GE(allocations.load(), 1);
}

// On one thread, row by row over threads and tile by tile over threads.
INSTANTIATE_TEST_SUITE_P(Counts, TickAllocation,
                         testing::Values(2, 100, static_cast<int>(rivuly::kThreadedBlendFrom), 3000,
                                         static_cast<int>(rivuly::kTiledBlendFrom)));

} // namespace
