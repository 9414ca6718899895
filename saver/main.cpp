/*
 * Turns the arguments and XSCREENSAVER_WINDOW into a Reading, then prints the usage and returns 0,
 * prints the refusal and returns 2, or returns the status of Run.
 */
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "saver/options.h"
#include "saver/saver.h"

int main(int argc, char* argv[]) {
    // The views point into argv, which lasts as long as main.
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    const rivuly::saver::Reading reading = rivuly::saver::ReadOptions(args, std::getenv("XSCREENSAVER_WINDOW"));
    switch (reading.kind) {
    case rivuly::saver::Reading::Kind::kHelp: std::fputs(rivuly::saver::kUsage, stdout); return 0;
    case rivuly::saver::Reading::Kind::kRefused:
        std::fprintf(stderr, "rivuly-saver: %s\n", reading.refusal.c_str());
        return 2;
    case rivuly::saver::Reading::Kind::kRun: break;
    }
    return rivuly::saver::Run(reading.options, "rivuly-saver");
}
