#pragma once

// The saver's command line, read without Qt and without a display, so that
// a bad option is refused before anything is drawn.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace rivuly::saver {

// Where the saver draws.
enum class Target {
    kOwnWindow, // a window of its own, for trying it out
    kRoot,      // the screen's root window
    kWindow,    // a window another program made (Options::window)
};

struct Options {
    static constexpr int kMostThreads = 1024;
    static constexpr int kMostRestart = 1'000'000; // seconds

    std::string count = "1000"; // swimmers, as the window's count field holds it
    std::string jitter = "4";   // as the window's jitter field holds it: a tenth is the amplitude
    bool threeD = false;
    bool bounce = false; // every wall sends swimmers back; otherwise they wrap
    int restart = 600;   // seconds until a fresh swarm, 0 for never
    int threads = 0;     // the worker limit; 0 for half the cores
    Target target = Target::kOwnWindow;
    std::uint32_t window = 0; // with Target::kWindow
};

// What the command line asks for.
struct Reading {
    enum class Kind { kRun, kHelp, kRefused };
    Kind kind = Kind::kRun;
    Options options;    // kRun
    std::string refusal; // kRefused: one line, without the program's name or a line end
};

// Reads the arguments after the program's name. `windowVariable` is the
// value of XSCREENSAVER_WINDOW (null where it is not set): the window the
// screensaver daemon made, in hex with or without 0x. An explicit
// --window-id goes before it, and it goes before --root.
Reading ReadOptions(std::span<const std::string_view> args, const char* windowVariable);

// A window id as -window-id takes it: decimal, or hex after 0x; 0 where the
// text names none (0 is no window).
std::uint32_t ReadWindowId(std::string_view text);
// A window id as XSCREENSAVER_WINDOW holds it: hex, the 0x optional.
std::uint32_t ReadWindowVariable(std::string_view text);

// The --help text.
extern const char* const kUsage;

} // namespace rivuly::saver
