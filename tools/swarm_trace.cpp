// swarm-trace: replays a session script from standard input against the swarm
// and prints what the window would hold (the language: docs/swarm-trace.md).
// A malformed or unknown command, or a tick of more than 10^7 steps at once,
// stops the replay with exit status 2.

#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>

#include "tools/trace_session.h"

namespace {

void Write(std::FILE* stream, std::string_view text) { std::fwrite(text.data(), 1, text.size(), stream); }

} // namespace

int main() {
    std::ios::sync_with_stdio(false);
    rivuly::TraceSession session([](std::string_view text) { Write(stdout, text); },
                                 [](std::string_view text) { Write(stderr, text); });
    std::string line;
    for (long number = 1; std::getline(std::cin, line); ++number) {
        const std::string_view body = rivuly::WithoutLineEnd(line);
        const rivuly::TraceSession::Outcome outcome = session.Run(body);
        if (outcome == rivuly::TraceSession::Outcome::kDone) continue;
        std::fflush(stdout);
        std::string message = "swarm-trace: line " + std::to_string(number) + ": ";
        message += outcome == rivuly::TraceSession::Outcome::kTooManySteps
                       ? "at most " + std::to_string(session.MaxSteps()) + " steps in one tick command"
                       : "not a command";
        Write(stderr, rivuly::ErrorLine(message, body));
        return 2;
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
