#pragma once

// The command interpreter of swarm-trace: one session script line at a time
// against a swarm and a recording surface. swarm-trace and the session fuzzer
// share it. The script language, what it prints and its errors:
// docs/swarm-trace.md.

#include <cstddef>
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

    // Runs one line, its line ending (WithoutLineEnd) removed.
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

// The line without the carriage returns before its "\n" (the "\n" already
// gone): a script written on another system ends its lines in one or more.
std::string_view WithoutLineEnd(std::string_view line);

// An error line, "MESSAGE: LINE\n", that is one short line of valid UTF-8
// whatever LINE holds, at most kErrorLineBytes with its "\n" (for a MESSAGE
// of a line number and a few words, as swarm-trace's are). LINE is
// quoted: a backslash, every control byte (a NUL too, and the C1 controls'
// two bytes) and every byte that is not part of valid UTF-8 as \xHH. Where
// that does not fit, it is cut after a whole escape or character and
// followed by "... (N bytes)", N the line's length.
std::string ErrorLine(std::string_view message, std::string_view line);
inline constexpr std::size_t kErrorLineBytes = 100;

} // namespace rivuly
