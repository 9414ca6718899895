#pragma once

#include <string>

#include "model/swarm.h"

namespace rivuly {

// A swarm as the window runs it: loaded with the default jitter, then
// stepped `ticks` times. The benchmarks' and the tests' one.
inline Swarm RunningSwarm(int count, int ticks) {
    Swarm swarm;
    swarm.Load(std::to_string(count));
    for (int n = 0; n < ticks; ++n) swarm.Tick(false);
    return swarm;
}

} // namespace rivuly
