// The hand-over of a tick between the window's thread and oneTBB's workers,
// on GoogleTest so that it runs under ThreadSanitizer too: while a tick is
// drawn, the frame handed over before is read whole on the caller's thread,
// as the window paints it.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <semaphore>
#include <thread>
#include <vector>

#include <tbb/task_arena.h>

#include "common/tsan_edges.h"
#include "render/draw.h"
#include "render/qt/raster_surface.h"
#include "same_swarm.h"
#include "ui/tick_runner.h"

namespace rivuly {
namespace {

// Reads every pixel, as a repaint does.
std::uint64_t Sum(const QImage& image) {
    std::uint64_t sum = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) sum += row[x];
    }
    return sum;
}

QImage Water() {
    QImage water(700, 700, QImage::Format_RGB32);
    for (int y = 0; y < water.height(); ++y) {
        for (int x = 0; x < water.width(); ++x) water.setPixel(x, y, qRgb(x % 256, y % 256, (x ^ y) % 256));
    }
    return water;
}

struct HandOverCase {
    const char* name;
    int count;
    RasterSurface::Sharing sharing;
};

class TickRunnerHandOver : public testing::TestWithParam<HandOverCase> {};

// Tick after tick the runner's swarm and frames are those of the same ticks
// on one thread, and a frame handed over keeps its pixels while the next
// is drawn.
TEST_P(TickRunnerHandOver, FramesAndStatesAsOnOneThread) {
    const HandOverCase& c = GetParam();
    const QImage water = Water();
    Swarm swarm;
    ASSERT_EQ(swarm.Load(std::to_string(c.count)), CountReading::kAccepted);
    Swarm reference = swarm;
    RasterSurface surface(water);
    surface.SetSharing(c.sharing);
    RasterSurface referenceSurface(water);
    std::atomic<int> ended = 0;
    TickRunner runner(swarm, surface, [&ended] { ++ended; });

    QImage shown = surface.Image();
    for (int tick = 0; tick < 6; ++tick) {
        const bool pin = tick % 3 == 0;
        const bool threeD = tick % 2 == 1;
        const QImage kept = shown.copy();
        ASSERT_TRUE(runner.Start(pin, threeD));
        EXPECT_TRUE(runner.Busy());
        EXPECT_FALSE(runner.Start(pin, threeD)); // one tick at a time
        const std::uint64_t whileDrawn = Sum(shown);
        ASSERT_TRUE(runner.Collect());
        EXPECT_FALSE(runner.Busy());
        EXPECT_FALSE(runner.Collect());
        EXPECT_EQ(whileDrawn, Sum(kept));
        EXPECT_EQ(shown, kept);

        reference.Tick(pin);
        Draw(reference, threeD, referenceSurface);
        ASSERT_TRUE(SameSwarm(swarm, reference)) << "tick " << tick;
        shown = surface.Image();
        ASSERT_EQ(shown, referenceSurface.Image()) << "tick " << tick;
        // The swarm is the caller's again, between ticks.
        swarm.Noise = reference.Noise = 0.1f * static_cast<float>(tick);
    }
    EXPECT_EQ(ended, 6);
}

INSTANTIATE_TEST_SUITE_P(Frames, TickRunnerHandOver, testing::Values(
    HandOverCase{"drawn_as_the_lines_come", 40, RasterSurface::kOneThread},
    HandOverCase{"kept_and_drawn_in_runs", 300, {.runs = 4, .threadsFrom = 0, .leastRun = 256, .walkFrom = SIZE_MAX}},
    HandOverCase{"walked_on_the_workers", 300, {.runs = 4, .threadsFrom = 0, .leastRun = 256, .walkFrom = 512}}),
    [](const testing::TestParamInfo<HandOverCase>& info) { return std::string(info.param.name); });

// Start hands the tick over and returns: the tick's end is told on another
// thread, and only after Start has returned.
TEST(TickRunner, StartReturnsBeforeTheTickEnds) {
    Swarm swarm;
    ASSERT_EQ(swarm.Load("300"), CountReading::kAccepted);
    RasterSurface surface;
    std::binary_semaphore started(0);
    std::atomic<bool> startHadReturned = false;
    std::thread::id endedOn;
    TickRunner runner(swarm, surface, [&] {
        started.acquire();
        startHadReturned = true;
        endedOn = std::this_thread::get_id();
    });
    ASSERT_TRUE(runner.Start(false, true));
    started.release();
    ASSERT_TRUE(runner.Collect());
    EXPECT_TRUE(startHadReturned);
    EXPECT_NE(endedOn, std::this_thread::get_id());
    EXPECT_GT(runner.LastTimes().frame.count(), 0);
}

// Stop abandons the tick under way and waits for it; no tick starts after.
// The end of the abandoned tick is told, once.
TEST(TickRunner, StopIsForGood) {
    Swarm swarm;
    ASSERT_EQ(swarm.Load("2000"), CountReading::kAccepted);
    RasterSurface surface;
    std::atomic<int> ended = 0;
    TickRunner runner(swarm, surface, [&ended] { ++ended; });
    ASSERT_TRUE(runner.Start(false, true));
    runner.Stop();
    EXPECT_TRUE(runner.Stopped());
    EXPECT_FALSE(runner.Busy());
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(runner.Start(false, true));
    EXPECT_FALSE(runner.Collect());
    EXPECT_EQ(runner.LastTimes().tick.count(), 0);
    runner.Stop();
    EXPECT_EQ(ended, 1);
}

TsanEdges waitedEdges;

// A task handed to the workers reads its captures however much its spawner
// did between the spawn and the task's start, as the window's thread goes
// on with its events while the tick waits for a worker. ThreadSanitizer
// keeps only so much of a thread's past (about four million accesses at
// most): once the spawn lies further back, the spawn's own writes of the
// captures are ordered for it only by the mark that comes with oneTBB's copy
// of the task. The task waits for the spawner on a relaxed flag, which
// orders nothing for ThreadSanitizer.
TEST(TickRunner, TaskReadsItsCapturesHoweverLongTheSpawnerGoesOn) {
    tbb::task_arena arena(1, 0); // a worker's, never the caller's
    // The worker made first: a thread's making orders everything before it.
    std::atomic<bool> done = false;
    HandOut(waitedEdges);
    arena.enqueue(Handed<waitedEdges>([&done] { done.store(true, std::memory_order_release); }));
    while (!done.load(std::memory_order_acquire)) std::this_thread::yield();
    done = false;
    std::atomic<bool> go = false;
    int seen = 0;
    const int captured = 7;
    HandOut(waitedEdges);
    arena.enqueue(Handed<waitedEdges>([captured, &go, &done, &seen] {
        while (!go.load(std::memory_order_relaxed)) std::this_thread::yield();
        seen = captured;
        done.store(true, std::memory_order_release);
    }));
    // Work that hands over on its own now and then (a lock released), so
    // that ThreadSanitizer records each round's accesses afresh.
    std::vector<int> spent(1 << 20);
    std::mutex own;
    for (int round = 0; round < 32; ++round) {
        for (int& each : spent) each += round;
        const std::lock_guard lock(own);
    }
    go.store(true, std::memory_order_relaxed);
    while (!done.load(std::memory_order_acquire)) std::this_thread::yield();
    TakeBack(waitedEdges);
    EXPECT_EQ(seen, captured);
    EXPECT_EQ(spent[12345], 496);
}

} // namespace
} // namespace rivuly
