// Once the first frames have sized the raster surface's records, Draw and
// the surface allocate nothing: every frame reuses the room of the last.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <string>
#include <thread>

#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include "model/swarm.h"
#include "render/draw.h"
#include "render/qt/raster_surface.h"

namespace {
std::atomic<long> allocations{0};
}

void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace rivuly {
namespace {

struct Case {
    int count;
    RasterSurface::Sharing sharing;
    const char* name;
};

class FrameAllocTest : public ::testing::TestWithParam<Case> {
protected:
    // The threading library starts its workers on first use, and that start
    // allocates: it is the library's bookkeeping, not the frame's. Keeping
    // every worker busy for a moment once makes them all before any count.
    static void SetUpTestSuite() {
        const int workers = tbb::this_task_arena::max_concurrency();
        tbb::parallel_for(0, 4 * workers, [](int) { std::this_thread::sleep_for(std::chrono::milliseconds(20)); });
    }
};

TEST_P(FrameAllocTest, DrawAllocatesNothingAfterTheFirstFrames) {
    Swarm swarm;
    swarm.Load(std::to_string(GetParam().count));
    for (int n = 0; n < 12; ++n) swarm.Tick(false);
    RasterSurface surface;
    surface.SetSharing(GetParam().sharing);
    // A frame is drawn by the size of the one before: the second is the
    // first to be kept and drawn in runs, the third and fourth follow a
    // plain frame, as half of those counted do.
    for (const bool threeD : {true, true, false, true}) {
        Draw(swarm, threeD, surface);
        surface.Finish();
    }
    const long before = allocations.load();
    for (int frame = 0; frame < 4; ++frame) {
        Draw(swarm, frame % 2 == 0, surface);
        surface.Finish();
    }
    EXPECT_EQ(allocations.load() - before, 0);
}

INSTANTIATE_TEST_SUITE_P(Frames, FrameAllocTest,
                         ::testing::Values(Case{100, RasterSurface::kOneThread, "OneThread"},
                                           Case{100, {}, "AsTheWindowDraws"},
                                           Case{1000, {}, "AsTheWindowDrawsAThousand"}, // kept
                                           Case{100, {.runs = 16, .threadsFrom = 0, .leastRun = 4096}, "KeptInOneRun"},
                                           Case{1000, {.runs = 16, .threadsFrom = 0, .leastRun = 4096}, "KeptInRuns"},
                                           Case{1000, {.runs = 16, .threadsFrom = 0, .leastRun = 4096, .walkFrom = 0},
                                                "WalkedOnTheWorkers"},
                                           // walked with the 3D look, kept after a plain frame
                                           Case{3000, {}, "AsTheWindowDrawsThreeThousand"}),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
} // namespace rivuly
