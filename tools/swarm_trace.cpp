// swarm-trace: replays a session script from standard input against the swarm
// and prints what the window would hold. One command a line:
//
//   load TEXT      the window's Load with the count field holding TEXT
//   rebuild TEXT   a click on the rebuild button with the count field holding TEXT
//   noise TEXT     the jitter field's text becomes TEXT
//   block K V      wall toggle K (1 top, 2 right, 3 bottom, 4 left) left at V
//   press/release  a pointer button goes down / up over the surface
//   move X Y       the pointer moves to X, Y surface units
//   tick P [N]     N steps (default 1) with the pin toggle at P
//   dump           prints the state
//   draw D         one frame with the 3D toggle at D; prints what it did to the
//                  surface, one operation a line, in order: "clear", "color C"
//                  (decimal 0x00BBGGRR), "width W", "move X Y", "line X Y"
//                  (pixels); fetching the device context prints nothing. The
//                  surface's pen carries over from one draw to the next.
//
// Blank lines and lines starting with '#' are skipped. A refused count or
// noise text is reported on standard error and changes nothing; a malformed
// or unknown command stops the replay with exit status 2.

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "model/swarm.h"
#include "render/draw.h"
#include "render/recording_surface.h"

namespace {

using rivuly::CountReading;
using rivuly::NoiseReading;
using rivuly::Swarm;

class Session {
public:
    explicit Session(std::FILE* out) : out_(out) {}

    // Runs one script line; false if the line is not a command.
    bool Run(std::string_view line);

private:
    void ReportCount(std::string_view what, CountReading reading);
    void Dump();
    void DrawFrame(bool threeD);
    void Print(std::string_view text) { std::fwrite(text.data(), 1, text.size(), out_); }

    std::FILE* out_;
    Swarm swarm_;
    rivuly::RecordingSurface surface_;
    std::string buffer_;
};

// The number that the whole text spells, integer or single; nothing if any
// of it is left over or the single is not finite.
template <typename Number>
std::optional<Number> ReadWhole(std::string_view text) {
    Number value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    if constexpr (std::is_floating_point_v<Number>) {
        if (!std::isfinite(value)) return std::nullopt;
    }
    return value;
}

std::optional<bool> ReadToggle(std::string_view text) {
    if (text == "0") return false;
    if (text == "1") return true;
    return std::nullopt;
}

// Splits off the first word; `rest` keeps what follows the single space.
std::string_view NextWord(std::string_view& rest) {
    const std::size_t space = rest.find(' ');
    const std::string_view word = rest.substr(0, space);
    rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
    return word;
}

void AppendHex(std::string& out, float value) {
    char digits[9];
    std::snprintf(digits, sizeof digits, "%08x", std::bit_cast<std::uint32_t>(value));
    out += ' ';
    out.append(digits, 8);
}

void Session::ReportCount(std::string_view what, CountReading reading) {
    if (reading == CountReading::kAccepted) return;
    std::fprintf(stderr, "%.*s refused: the count must be a whole number from %d to %d\n",
                 static_cast<int>(what.size()), what.data(), rivuly::kMinCount, rivuly::kMaxCount);
}

bool Session::Run(std::string_view line) {
    std::string_view rest = line;
    const std::string_view command = NextWord(rest);

    if (command == "load") {
        ReportCount(command, swarm_.Load(rest));
        return true;
    }
    if (command == "rebuild") {
        ReportCount(command, swarm_.Rebuild(rest));
        return true;
    }
    if (command == "noise") {
        if (swarm_.SetNoise(rest) != NoiseReading::kAccepted)
            std::fprintf(stderr, "noise refused: a tenth of it must fit a single-precision number\n");
        return true;
    }
    if ((command == "press" || command == "release") && rest.empty()) {
        swarm_.Pressed = command == "press";
        return true;
    }
    if (command == "dump" && rest.empty()) {
        Dump();
        return true;
    }
    if (command == "block") {
        const auto wall = ReadWhole<long>(NextWord(rest));
        const auto value = ReadToggle(rest);
        if (!wall || *wall < 1 || *wall > 4 || !value) return false;
        swarm_.Blocked[static_cast<std::size_t>(*wall - 1)] = *value;
        return true;
    }
    if (command == "move") {
        const auto x = ReadWhole<float>(NextWord(rest));
        const auto y = ReadWhole<float>(rest);
        if (!x || !y) return false;
        swarm_.MouseX = *x;
        swarm_.MouseY = *y;
        return true;
    }
    if (command == "draw") {
        const auto threeD = ReadToggle(rest);
        if (!threeD) return false;
        DrawFrame(*threeD);
        return true;
    }
    if (command == "tick") {
        const auto pin = ReadToggle(NextWord(rest));
        const auto steps = rest.empty() ? std::optional<long>(1) : ReadWhole<long>(rest);
        if (!pin || !steps || *steps < 0) return false;
        for (long n = 0; n < *steps; ++n) swarm_.Tick(*pin);
        return true;
    }
    return false;
}

void Session::Dump() {
    std::string& out = buffer_;
    out.clear();
    out += "count " + std::to_string(swarm_.Count()) + " noise";
    AppendHex(out, swarm_.Noise);
    out += " mouse";
    AppendHex(out, swarm_.MouseX);
    AppendHex(out, swarm_.MouseY);
    out += " pressed ";
    out += swarm_.Pressed ? '1' : '0';
    out += " blocked";
    for (bool blocked : swarm_.Blocked) out += blocked ? " 1" : " 0";
    out += '\n';

    const auto swimmers = swarm_.Swimmers();
    for (std::size_t i = 0; i < swimmers.size(); ++i) {
        const rivuly::Swimmer& s = swimmers[i];
        const std::string index = std::to_string(i + 1);
        out += "swimmer " + index;
        for (float field : {s.x0, s.y0, s.x, s.y, s.vx, s.vy, s.ox, s.oy, s.wsum}) AppendHex(out, field);
        char colour[16];
        std::snprintf(colour, sizeof colour, " %06x\n", static_cast<unsigned>(s.color));
        out += colour;
        for (int age = 0; age < rivuly::Tail::kLength; ++age) {
            const rivuly::TailPoint& p = swarm_.Tail().At(age, static_cast<int>(i));
            out += "tail " + index + ' ' + std::to_string(age + 1);
            AppendHex(out, p.x);
            AppendHex(out, p.y);
            out += '\n';
        }
    }
    Print(out);
}

void Session::DrawFrame(bool threeD) {
    surface_.Forget();
    rivuly::Draw(swarm_, threeD, surface_);
    Print(surface_.Text());
}

} // namespace

int main() {
    std::ios::sync_with_stdio(false);
    Session session(stdout);
    std::string line;
    for (long number = 1; std::getline(std::cin, line); ++number) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.find_first_not_of(" \t") == std::string::npos || line.front() == '#') continue;
        if (!session.Run(line)) {
            std::fflush(stdout);
            std::fprintf(stderr, "swarm-trace: line %ld: not a command: %s\n", number, line.c_str());
            return 2;
        }
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
