/*
 * Walks the arguments once, left to right, putting each checked value into the Options of a
 * Reading; a repeated option overwrites its earlier value. The first bad argument ends the walk
 * with a refusal, and help ends it at once, so what follows either is not looked at. Where to draw
 * is settled after the walk, so --root and a window id may come in either order. The number
 * readers take a whole text or nothing.
 */
#include "saver/options.h"

#include <charconv>
#include <limits>
#include <optional>

#include "model/swarm.h"

namespace rivuly::saver {

// The defaults in brackets repeat those of Options, and the ranges repeat the limits checked in
// ReadOptions: they change together.
const char* const kUsage =
    "usage: rivuly-saver [--count N] [--jitter X] [--3d] [--walls wrap|bounce]\n"
    "                    [--restart SECONDS] [--threads N] [--root | --window-id ID]\n"
    "The swarm of Rivuly as a screensaver. Without --root or --window-id (or\n"
    "XSCREENSAVER_WINDOW) it opens a window of its own: F11 or a double click\n"
    "for full screen, Esc to end.\n"
    "  --count N          swimmers, 2 to 32767 (1000)\n"
    "  --jitter X         a tenth of X is the random jitter of every velocity (4)\n"
    "  --3d               tails with a black shadow and centre line\n"
    "  --walls wrap|bounce  swimmers pass through the walls or bounce back (wrap)\n"
    "  --restart SECONDS  a fresh swarm after that long, 0 for never (600)\n"
    "  --threads N        at most N worker threads (half the cores)\n"
    "  --root, -root      draw on the root window\n"
    "  --window-id ID, -window-id ID  draw on window ID, decimal or 0x hex\n";

namespace {

// A whole number of digits alone, no sign, up to `most`.
std::optional<long> ReadWhole(std::string_view text, long most) {
    long value = 0;
    // from_chars would take a minus sign for a long, so the first character must be a digit.
    if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // "12x" stops before the end and a number too big for a long sets the error; with `most`
    // 32767, "32768" parses and fails the last test.
    if (error != std::errc() || end != text.data() + text.size() || value > most) return std::nullopt;
    return value;
}

// Gives 0 for empty, signed, partly read or too large text, and for zero itself, so callers need
// one test. from_chars takes no 0x in base 16: the callers cut it off first.
std::uint32_t ReadId(std::string_view digits, int base) {
    std::uint32_t value = 0;
    if (digits.empty() || digits.front() == '+' || digits.front() == '-') return 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    return error == std::errc() && end == digits.data() + digits.size() ? value : 0;
}

// A bare "0x" does not count: it goes on uncut, and ReadId stops at the x and gives 0.
bool HexPrefix(std::string_view text) {
    return text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
}

// A decimal number as the window's fields write one, and nothing after it:
// an optional sign, digits, and "." as the decimal mark.
bool IsDecimal(std::string_view text) {
    std::size_t at = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
    std::size_t digits = 0;
    bool point = false;
    for (; at < text.size(); ++at) {
        if (text[at] >= '0' && text[at] <= '9') ++digits;
        else if (text[at] == '.' && !point) point = true;
        else return false;
    }
    // "5." and ".5" pass, "." and "-" do not; an exponent such as "1e3" has already failed in the
    // loop.
    return digits > 0;
}

std::string Quote(std::string_view text) {
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted += '"';
    quoted += text;
    quoted += '"';
    return quoted;
}

} // namespace

std::uint32_t ReadWindowId(std::string_view text) {
    // "0x1A" gives 26, while "1A" stops at the A in base 10 and gives 0.
    return HexPrefix(text) ? ReadId(text.substr(2), 16) : ReadId(text, 10);
}

// "10" and "0x10" both give 16 here, where ReadWindowId reads the first as 10.
std::uint32_t ReadWindowVariable(std::string_view text) { return ReadId(HexPrefix(text) ? text.substr(2) : text, 16); }

Reading ReadOptions(std::span<const std::string_view> args, const char* windowVariable) {
    Reading reading;
    Options& options = reading.options;
    const auto refuse = [&reading](std::string why) {
        reading.kind = Reading::Kind::kRefused;
        reading.refusal = std::move(why);
        return reading;
    };
    bool root = false;
    bool windowGiven = false;
    for (std::size_t at = 0; at < args.size(); ++at) {
        std::string_view name = args[at];
        // Kept apart from an empty value: "--count=" has one, which is refused, and does not take
        // the next argument.
        std::optional<std::string_view> inlineValue;
        // Only names with two dashes are split, at the first "=": "-window-id=5" stays whole and
        // is refused as unknown.
        if (name.starts_with("--")) {
            if (const std::size_t equals = name.find('='); equals != std::string_view::npos) {
                inlineValue = name.substr(equals + 1);
                name = name.substr(0, equals);
            }
        }
        // A flag given a value, as in "--3d=1", matches no branch and ends as an unknown option.
        const auto flag = [&](std::string_view option) {
            return name == option && !inlineValue;
        };
        const auto valued = [&](std::string_view option) { return name == option; };
        // The option's value: after "=", or the next argument.
        const auto value = [&]() -> std::optional<std::string_view> {
            if (inlineValue) return inlineValue;
            // Moving `at` on keeps the loop from reading the value as an option. Call this once
            // per option; it takes the next argument whatever it looks like, so "--count --3d"
            // refuses "--3d" as a count.
            if (at + 1 < args.size()) return args[++at];
            return std::nullopt;
        };

        if (flag("--help") || flag("-h")) {
            reading.kind = Reading::Kind::kHelp;
            return reading;
        } else if (flag("--3d")) {
            options.threeD = true;
        } else if (flag("--root") || flag("-root")) {
            root = true;
        } else if (valued("--count") || valued("--jitter") || valued("--walls") || valued("--restart") ||
                   valued("--threads") || valued("--window-id") || valued("-window-id")) {
            const std::string option(name);
            const std::optional<std::string_view> text = value();
            if (!text) return refuse(option + " needs a value");
            if (name == "--count") {
                const std::optional<long> count = ReadWhole(*text, kMaxCount);
                if (!count || *count < kMinCount)
                    return refuse("--count " + Quote(*text) + ": the count must be a whole number from 2 to 32767");
                // Written back from the number, so "0050" is kept as "50".
                options.count = std::to_string(*count);
            } else if (name == "--jitter") {
                // A throwaway swarm puts the text through the same SetNoise that later reads the
                // option; IsDecimal goes first and narrows the forms that reach it.
                Swarm probe;
                if (!IsDecimal(*text) || probe.SetNoise(*text) != NoiseReading::kAccepted)
                    return refuse("--jitter " + Quote(*text) +
                                  ": the jitter must be a decimal number whose tenth fits a single");
                options.jitter = std::string(*text);
            } else if (name == "--walls") {
                if (*text != "wrap" && *text != "bounce")
                    return refuse("--walls " + Quote(*text) + ": the walls are wrap or bounce");
                options.bounce = *text == "bounce";
            } else if (name == "--restart") {
                const std::optional<long> seconds = ReadWhole(*text, Options::kMostRestart);
                if (!seconds)
                    return refuse("--restart " + Quote(*text) +
                                  ": the restart must be a whole number of seconds from 0 to 1000000");
                options.restart = static_cast<int>(*seconds);
            } else if (name == "--threads") {
                const std::optional<long> threads = ReadWhole(*text, Options::kMostThreads);
                // 0 is refused because in Options it stands for half the cores.
                if (!threads || *threads < 1)
                    return refuse("--threads " + Quote(*text) + ": the threads must be a whole number from 1 to 1024");
                options.threads = static_cast<int>(*threads);
            } else {
                const std::uint32_t window = ReadWindowId(*text);
                if (window == 0)
                    return refuse(option + " " + Quote(*text) +
                                  ": a window id is a decimal number, or hex after 0x, not 0");
                options.window = window;
                windowGiven = true;
            }
        } else {
            return refuse("unknown option " + Quote(args[at]) + " (rivuly-saver --help lists them)");
        }
    }

    // With an explicit id the variable is not even read, so a bad one does no harm; with --root
    // alone a bad one is still refused.
    if (windowGiven) {
        options.target = Target::kWindow;
    } else if (windowVariable != nullptr && *windowVariable != '\0') {
        const std::uint32_t window = ReadWindowVariable(windowVariable);
        if (window == 0)
            return refuse("XSCREENSAVER_WINDOW " + Quote(windowVariable) + ": a window id there is hex, not 0");
        options.target = Target::kWindow;
        options.window = window;
    } else if (root) {
        options.target = Target::kRoot;
    }
    return reading;
}

} // namespace rivuly::saver
