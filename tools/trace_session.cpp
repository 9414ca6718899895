/*
 * Interprets a replay script one line at a time against a single swarm and turns its state into
 * text. Run drops blank and comment lines; Command splits off the first word, parses the rest and
 * then changes the swarm or prints through a callback. State carries over between lines, so the
 * order of commands matters. A refused count or noise value is reported on the error printer yet
 * still counts as done, while malformed lines and oversized ticks come back as outcomes for the
 * caller to handle.
 */
#include "tools/trace_session.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <type_traits>

#include "render/draw.h"

namespace rivuly {

namespace {

// The number that the whole text spells, integer or single; nothing if any
// of it is left over or the single is not finite.
template <typename Number>
std::optional<Number> ReadWhole(std::string_view text) {
    Number value = 0;
    // from_chars skips no leading space and takes no plus sign, so " 5" and "+5" fail, as does
    // empty text. "12x" parses as 12 but leaves end at the x, which the next check rejects.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    if constexpr (std::is_floating_point_v<Number>) {
        // from_chars accepts "inf" and "nan" for floating types, so they have to be turned away
        // here.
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
    // "block 2 1" yields "block" and leaves "2 1". Two spaces in a row make the next word empty,
    // which the number and toggle readers reject.
    const std::size_t space = rest.find(' ');
    const std::string_view word = rest.substr(0, space);
    rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
    return word;
}

// Writes the bit pattern instead of a decimal, so dumps show every difference, even 0 against -0;
// 1.0f becomes " 3f800000".
void AppendHex(std::string& out, float value) {
    char digits[9];
    std::snprintf(digits, sizeof digits, "%08x", std::bit_cast<std::uint32_t>(value));
    out += ' ';
    out.append(digits, 8);
}

} // namespace

std::string_view WithoutLineEnd(std::string_view line) {
    // Removes every trailing carriage return; a line of nothing else becomes empty.
    const std::size_t last = line.find_last_not_of('\r');
    return line.substr(0, last == std::string_view::npos ? 0 : last + 1);
}

std::string Quoted(std::string_view line) {
    std::size_t shown = line.size();
    if (shown > kQuotedBytes) {
        shown = kQuotedBytes;
        // Back to the first byte of a UTF-8 character, not into one.
        while (shown > 0 && (static_cast<unsigned char>(line[shown]) & 0xC0) == 0x80) --shown;
    }
    std::string out;
    out.reserve(shown + 32);
    for (const char c : line.substr(0, shown)) {
        // Without the cast, a signed char would make UTF-8 bytes negative, and the test below
        // would escape them as control characters.
        const auto byte = static_cast<unsigned char>(c);
        // The backslash is escaped too, so a literal one can't be mistaken for the start of an
        // escape.
        if (byte < 0x20 || byte == 0x7F || byte == '\\') {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    if (shown < line.size()) out += "... (" + std::to_string(line.size()) + " bytes)";
    return out;
}

bool IsSkipped(std::string_view line) {
    // The first test also catches an empty line, so front() has a character to read. An indented #
    // isn't a comment and reaches Command.
    return line.find_first_not_of(" \t\r") == std::string_view::npos || line.front() == '#';
}

TraceSession::TraceSession(Printer out, Printer err, long maxSteps)
    : out_(std::move(out)), err_(std::move(err)), maxSteps_(maxSteps) {}

TraceSession::Outcome TraceSession::Run(std::string_view line) {
    return IsSkipped(line) ? Outcome::kDone : Command(line);
}

void TraceSession::ReportCount(std::string_view what, CountReading reading) {
    if (reading == CountReading::kAccepted) return;
    err_(std::string(what) + " refused: the count must be a whole number from " + std::to_string(kMinCount) +
         " to " + std::to_string(kMaxCount) + "\n");
}

TraceSession::Outcome TraceSession::Command(std::string_view line) {
    std::string_view rest = line;
    const std::string_view command = NextWord(rest);

    if (command == "load") {
        ReportCount(command, swarm_.Load(rest));
        return Outcome::kDone;
    }
    if (command == "rebuild") {
        ReportCount(command, swarm_.Rebuild(rest));
        return Outcome::kDone;
    }
    if (command == "noise") {
        if (swarm_.SetNoise(rest) != NoiseReading::kAccepted)
            err_("noise refused: a tenth of it must fit a single-precision number\n");
        return Outcome::kDone;
    }
    // With an argument, as in "press 1", this falls through to the final kNotACommand.
    if ((command == "press" || command == "release") && rest.empty()) {
        swarm_.Pressed = command == "press";
        return Outcome::kDone;
    }
    if (command == "dump" && rest.empty()) {
        Dump();
        return Outcome::kDone;
    }
    if (command == "block") {
        // NextWord advances rest, so the wall must be read before the toggle. Walls count from 1
        // in the script: "block 4 1" sets Blocked[3].
        const auto wall = ReadWhole<long>(NextWord(rest));
        const auto value = ReadToggle(rest);
        if (!wall || *wall < 1 || *wall > 4 || !value) return Outcome::kNotACommand;
        swarm_.Blocked[static_cast<std::size_t>(*wall - 1)] = *value;
        return Outcome::kDone;
    }
    if (command == "move") {
        const auto x = ReadWhole<float>(NextWord(rest));
        const auto y = ReadWhole<float>(rest);
        // Both coordinates are parsed before either is stored, so a bad y leaves the mouse where
        // it was.
        if (!x || !y) return Outcome::kNotACommand;
        swarm_.MouseX = *x;
        swarm_.MouseY = *y;
        return Outcome::kDone;
    }
    if (command == "draw") {
        const auto threeD = ReadToggle(rest);
        if (!threeD) return Outcome::kNotACommand;
        DrawFrame(*threeD);
        return Outcome::kDone;
    }
    if (command == "tick") {
        const auto pin = ReadToggle(NextWord(rest));
        const auto steps = rest.empty() ? std::optional<long>(1) : ReadWhole<long>(rest);
        // All digits but beyond a long is too many steps as well.
        const bool digits = !rest.empty() && rest.find_first_not_of("0123456789") == std::string_view::npos;
        // Must precede the next check, which would call a number too big for long malformed. "-5"
        // isn't all digits and so is not a command; the limit applies to each tick line, not to
        // the session.
        if (pin && digits && (!steps || *steps > maxSteps_)) return Outcome::kTooManySteps;
        if (!pin || !steps || *steps < 0) return Outcome::kNotACommand;
        for (long n = 0; n < *steps; ++n) swarm_.Tick(*pin);
        return Outcome::kDone;
    }
    return Outcome::kNotACommand;
}

void TraceSession::Dump() {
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
        const Swimmer& s = swimmers[i];
        // Swimmers and tail ages are numbered from 1 in the text but from 0 in the swarm.
        const std::string index = std::to_string(i + 1);
        out += "swimmer " + index;
        for (float field : {s.x0, s.y0, s.x, s.y, s.vx, s.vy, s.ox, s.oy, s.wsum}) AppendHex(out, field);
        char colour[16];
        // Pads to at least six digits without cutting longer values: 0xff prints as 0000ff.
        std::snprintf(colour, sizeof colour, " %06x\n", static_cast<unsigned>(s.color));
        out += colour;
        for (int age = 0; age < Tail::kLength; ++age) {
            const TailPoint& p = swarm_.Tail().At(age, static_cast<int>(i));
            out += "tail " + index + ' ' + std::to_string(age + 1);
            AppendHex(out, p.x);
            AppendHex(out, p.y);
            out += '\n';
        }
    }
    out_(out);
}

void TraceSession::DrawFrame(bool threeD) {
    // The surface outlives the call, so Forget comes before drawing and Text is read after it.
    surface_.Forget();
    Draw(swarm_, threeD, surface_);
    out_(surface_.Text());
}

} // namespace rivuly
