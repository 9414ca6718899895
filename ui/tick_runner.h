#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "model/swarm.h"
#include "render/qt/raster_surface.h"

namespace rivuly {

// The work of one tick, the pass and then the frame's drawing into the
// picture, on oneTBB's workers, so that the window's thread only starts it
// and takes what it left. The swarm and the surface are the workers' from
// Start until Collect: the window's thread neither reads nor writes them in
// between. One tick at a time, none after Stop.
class TickRunner {
public:
    struct Times {
        std::chrono::nanoseconds tick{0};  // the pass
        std::chrono::nanoseconds frame{0}; // the frame, drawn and finished
    };
    // Called on a worker as a tick's work ends, finished or abandoned; the
    // window's thread then calls Collect. It must not call back in.
    using Ended = std::function<void()>;

    TickRunner(Swarm& swarm, RasterSurface& surface, Ended ended);
    ~TickRunner(); // stops
    TickRunner(const TickRunner&) = delete;
    TickRunner& operator=(const TickRunner&) = delete;

    // Hands one tick to the workers, with the pin and the 3D look at these
    // values, and returns at once; false, and nothing started, while a tick
    // is under way or after Stop.
    bool Start(bool pinFirst, bool threeD);
    // Whether a tick started and is not collected yet.
    bool Busy() const { return busy_; }
    // Waits for the tick under way to end, and gives the swarm and the
    // surface back to the caller; false when there was none to collect.
    bool Collect();
    // What the last collected tick took; zero for an abandoned one.
    Times LastTimes() const { return times_; }

    // Abandons the tick under way at the workers' next step and waits for
    // it; no tick starts after.
    void Stop();
    bool Stopped() const { return stopped_; }

private:
    void Run(bool pinFirst, bool threeD);

    Swarm& swarm_;
    RasterSurface& surface_;
    Ended ended_;
    // oneTBB's, kept out of this header, which Qt's sources include.
    struct Workers;
    std::unique_ptr<Workers> workers_;

    std::mutex mutex_;
    std::condition_variable endedSignal_;
    bool running_ = false; // under mutex_: the workers hold the tick
    Times ranTimes_;       // under mutex_

    // The window's thread's own.
    bool busy_ = false;
    bool stopped_ = false;
    Times times_;
};

} // namespace rivuly
