#pragma once

#include "saver/options.h"

namespace rivuly::saver {

// Runs the saver until it is told to end: by SIGTERM, SIGINT or SIGHUP,
// by the end of its window, or by Esc or a close of its own window.
// `program` is the name messages begin with. Returns the exit status: 0,
// or 1 after a one-line message where there is no window to draw on.
int Run(const Options& options, const char* program);

} // namespace rivuly::saver
