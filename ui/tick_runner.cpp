#include "tick_runner.h"

#include <tbb/global_control.h>
#include <tbb/info.h>
#include <tbb/task_arena.h>
#include <tbb/task_group.h>

#include <utility>

#include "common/tsan_edges.h"
#include "model/blend_sums.h"
#include "render/draw.h"

namespace rivuly {

namespace {

int Cores() { return tbb::info::default_concurrency(); }

// The hand-over of a tick's start to the workers, for ThreadSanitizer
// (tsan_edges.h): what the window's thread wrote, for the task.
TsanEdges startEdges;

} // namespace

// The ticks have oneTBB's workers to themselves, as many as the machine has
// cores: the window's thread, which would otherwise be one of them, stays
// free for the window. A swarm too small for the pass to share out (whose
// frame is then drawn on one thread too) ticks in an arena of one, so that
// its ticks wake one worker, not all of them. A tick runs in `group`, which
// Stop cancels with every loop the pass and the frame run inside it.
struct TickRunner::Workers {
    tbb::global_control threads{tbb::global_control::max_allowed_parallelism,
                                static_cast<std::size_t>(Cores()) + 1};
    tbb::task_arena all{Cores(), 0};
    tbb::task_arena one{1, 0};
    tbb::task_group_context context{tbb::task_group_context::isolated};
    tbb::task_group group{context};
};

TickRunner::TickRunner(Swarm& swarm, RasterSurface& surface, Ended ended)
    : swarm_(swarm), surface_(surface), ended_(std::move(ended)), workers_(std::make_unique<Workers>()) {}

TickRunner::~TickRunner() { Stop(); }

bool TickRunner::Start(bool pinFirst, bool threeD) {
    if (busy_ || stopped_) return false;
    busy_ = true;
    {
        std::lock_guard lock(mutex_);
        running_ = true;
    }
    HandOut(startEdges);
    const bool shared = static_cast<std::size_t>(swarm_.Count()) >= kThreadedBlendFrom;
    (shared ? workers_->all : workers_->one).enqueue(Handed<startEdges>([this, pinFirst, threeD] {
        Run(pinFirst, threeD);
    }));
    return true;
}

void TickRunner::Run(bool pinFirst, bool threeD) {
    using Clock = std::chrono::steady_clock;
    Times times;
    workers_->group.run_and_wait([&] {
        const Clock::time_point started = Clock::now();
        swarm_.Tick(pinFirst);
        const Clock::time_point ticked = Clock::now();
        // A tick abandoned halfway leaves a swarm not worth drawing.
        if (workers_->context.is_group_execution_cancelled()) return;
        Draw(swarm_, threeD, surface_);
        surface_.Finish();
        times = {ticked - started, Clock::now() - ticked};
    });
    std::lock_guard lock(mutex_);
    ranTimes_ = times;
    running_ = false;
    // Told under the lock, so that Stop cannot return, and the runner go,
    // while the message is on its way.
    if (ended_) ended_();
    endedSignal_.notify_all();
}

bool TickRunner::Collect() {
    if (!busy_) return false;
    std::unique_lock lock(mutex_);
    endedSignal_.wait(lock, [this] { return !running_; });
    times_ = ranTimes_;
    busy_ = false;
    return true;
}

void TickRunner::Stop() {
    if (!stopped_) {
        stopped_ = true;
        workers_->context.cancel_group_execution();
    }
    Collect();
    times_ = {};
}

} // namespace rivuly
