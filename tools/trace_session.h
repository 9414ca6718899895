#pragma once

// The command interpreter of swarm-trace: one session script line at a time
// against a swarm and a recording surface. swarm-trace and the session fuzzer
// share it.
//
//   load TEXT      the window's Load with the count field holding TEXT
//   rebuild TEXT   a click on the rebuild button with the count field holding TEXT
//   noise TEXT     the jitter field's text becomes TEXT
//   block K V      wall toggle K (1 top, 2 right, 3 bottom, 4 left) left at V
//   press/release  a pointer button goes down / up over the surface
//   move X Y       the pointer moves to X, Y surface units
//   tick P [N]     N steps (default 1, at most the session's limit) with the pin toggle at P
//   dump           prints the state
//   draw D         one frame with the 3D toggle at D; prints what it did to the
//                  surface, one operation a line, in order: "clear", "color C"
//                  (decimal 0x00BBGGRR), "width W", "move X Y", "line X Y"
//                  (pixels); fetching the device context prints nothing. The
//                  surface's pen carries over from one draw to the next.
//
// Blank lines (spaces, tabs and carriage returns only) and lines starting
// with '#' are skipped. A refused count or noise text is reported on the
// error stream and changes nothing.

#include <functional>
#include <string>
#include <string_view>

#include "model/swarm.h"
#include "render/recording_surface.h"

namespace rivuly {

class TraceSession {
public:
    // What became of one line.
    enum class Outcome {
        kDone,        // a command ran, or the line was skipped
        kNotACommand, // unknown or malformed
        kTooManySteps // a tick asked for more steps than the limit
    };

    // Where the session prints: the state and the frames, and the refusals.
    using Printer = std::function<void(std::string_view)>;

    static constexpr long kDefaultMaxSteps = 10'000'000;

    TraceSession(Printer out, Printer err, long maxSteps = kDefaultMaxSteps);

    // Runs one line, its line ending (the "\n" and a "\r" before it) removed.
    Outcome Run(std::string_view line);

    long MaxSteps() const { return maxSteps_; }
    const Swarm& State() const { return swarm_; }
    const RecordingSurface& Surface() const { return surface_; }

private:
    Outcome Command(std::string_view line);
    void ReportCount(std::string_view what, CountReading reading);
    void Dump();
    void DrawFrame(bool threeD);

    Printer out_;
    Printer err_;
    long maxSteps_;
    Swarm swarm_;
    RecordingSurface surface_;
    std::string buffer_;
};

// The line is one swarm-trace skips: blank, or a comment.
bool IsSkipped(std::string_view line);

} // namespace rivuly
