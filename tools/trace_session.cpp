/*
 * Interprets session script lines against a single swarm that lives as long as the session, so
 * each line acts on the state the earlier ones left. Run filters out skipped lines; Command takes
 * the first word, parses its arguments with readers that return nothing on malformed text, and
 * then changes or prints the swarm. State and frames go to one printer, refusals to the other, and
 * a refused value still counts as a finished command. The caller strips carriage returns with
 * WithoutLineEnd before Run and can quote a failed line with ErrorLine.
 */
#include "tools/trace_session.h"

#include <algorithm>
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
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it cannot use, so "12x" succeeds with `end` short of
    // the text. Empty text, a leading space or plus sign and an out-of-range number set `error`.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    if constexpr (std::is_floating_point_v<Number>) {
        // from_chars also accepts "inf" and "nan", which must not reach the swarm as coordinates.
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
    // Just one space is consumed: a doubled space makes the next word empty, which the number and
    // toggle readers then refuse.
    rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
    return word;
}

// The length of the UTF-8 character at the start of `text`, or 0 where its
// bytes are not one (a stray continuation byte, an overlong form, a
// surrogate, beyond U+10FFFF, or cut short).
std::size_t Utf8Length(std::string_view text) {
    // Reading past the end gives 0, which is below every `low` and no continuation byte, so a
    // character cut short fails without a bounds check.
    const auto byte = [&](std::size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u; };
    const unsigned lead = byte(0);
    // The second byte has its own range because overlong forms, surrogates and values beyond
    // U+10FFFF show there: E0 80 80 fails as 80 is below A0. The loop checks the remaining bytes,
    // none for a two-byte character.
    const auto continues = [&](std::size_t from, std::size_t to, unsigned low, unsigned high) {
        if (byte(1) < low || byte(1) > high) return false;
        for (std::size_t i = from; i < to; ++i) {
            if ((byte(i) & 0xC0) != 0x80) return false;
        }
        return true;
    };
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return continues(2, 2, 0x80, 0xBF) ? 2 : 0;
    if (lead == 0xE0) return continues(2, 3, 0xA0, 0xBF) ? 3 : 0;
    if (lead == 0xED) return continues(2, 3, 0x80, 0x9F) ? 3 : 0;
    if (lead >= 0xE1 && lead <= 0xEF) return continues(2, 3, 0x80, 0xBF) ? 3 : 0;
    if (lead == 0xF0) return continues(2, 4, 0x90, 0xBF) ? 4 : 0;
    if (lead >= 0xF1 && lead <= 0xF3) return continues(2, 4, 0x80, 0xBF) ? 4 : 0;
    if (lead == 0xF4) return continues(2, 4, 0x80, 0x8F) ? 4 : 0;
    return 0;
}

void AppendHex(std::string& out, float value) {
    char digits[9];
    // Prints the bits rather than a decimal, so equal text means identical values: 1.0 gives
    // 3f800000, and -0.0 differs from 0.0.
    std::snprintf(digits, sizeof digits, "%08x", std::bit_cast<std::uint32_t>(value));
    out += ' ';
    out.append(digits, 8);
}

} // namespace

std::string_view WithoutLineEnd(std::string_view line) {
    const std::size_t last = line.find_last_not_of('\r');
    return line.substr(0, last == std::string_view::npos ? 0 : last + 1);
}

std::string ErrorLine(std::string_view message, std::string_view line) {
    std::string out = std::string(message) + ": ";
    const std::size_t room = kErrorLineBytes - 1 - std::min(out.size(), kErrorLineBytes - 1);
    const std::string cut = "... (" + std::to_string(line.size()) + " bytes)";
    // Where the whole quote does not fit, what is left for it before the cut.
    const std::size_t before = room > cut.size() ? room - cut.size() : 0;
    std::size_t quoted = 0;
    std::size_t fits = out.size(); // the end of the last piece that leaves room for the cut
    for (std::size_t at = 0; at < line.size();) {
        const std::size_t length = Utf8Length(line.substr(at));
        const auto lead = static_cast<unsigned char>(line[at]);
        // The zero length is tested first, so a C2 lead that gets to the last test is known to
        // have its second byte.
        const bool escaped = length == 0 || lead < 0x20 || lead == 0x7F || lead == '\\' ||
                             (lead == 0xC2 && static_cast<unsigned char>(line[at + 1]) < 0xA0);
        // An invalid byte is escaped alone and scanning resumes right after it, so a valid
        // character that follows is still quoted as itself.
        const std::size_t bytes = escaped ? std::max<std::size_t>(length, 1) : length;
        if (quoted + (escaped ? 4 * bytes : bytes) > room) {
            out.resize(fits);
            out += room >= cut.size() ? cut : "...";
            break;
        }
        for (std::size_t i = 0; i < bytes; ++i) {
            if (escaped) {
                char escape[5];
                std::snprintf(escape, sizeof escape, "\\x%02x", static_cast<unsigned char>(line[at + i]));
                out += escape;
            } else {
                out += line[at + i];
            }
        }
        quoted += escaped ? 4 * bytes : bytes;
        // Quoting goes on past `before`, since the whole line may still fit without a cut; `fits`
        // remembers where to fall back if it does not.
        if (quoted <= before) fits = out.size();
        at += bytes;
    }
    out += '\n';
    return out;
}

bool IsSkipped(std::string_view line) {
    // The blank test also catches an empty line, so front() is only called on a nonempty one. A
    // '#' after leading spaces does not make a comment.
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
    if ((command == "press" || command == "release") && rest.empty()) {
        swarm_.Pressed = command == "press";
        return Outcome::kDone;
    }
    if (command == "dump" && rest.empty()) {
        Dump();
        return Outcome::kDone;
    }
    if (command == "block") {
        const auto wall = ReadWhole<long>(NextWord(rest));
        const auto value = ReadToggle(rest);
        // `!value` asks whether the toggle was readable, not whether it is 0. Walls 1 to 4 become
        // indices 0 to 3.
        if (!wall || *wall < 1 || *wall > 4 || !value) return Outcome::kNotACommand;
        swarm_.Blocked[static_cast<std::size_t>(*wall - 1)] = *value;
        return Outcome::kDone;
    }
    if (command == "move") {
        const auto x = ReadWhole<float>(NextWord(rest));
        const auto y = ReadWhole<float>(rest);
        // Both numbers are checked before either is stored, so a malformed line leaves the mouse
        // where it was.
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
        // Must precede the next check, which would report a digit string too big for a long as
        // malformed. A negative count has a minus sign, so it is not `digits` and falls through to
        // kNotACommand.
        if (pin && digits && (!steps || *steps > maxSteps_)) return Outcome::kTooManySteps;
        if (!pin || !steps || *steps < 0) return Outcome::kNotACommand;
        for (long n = 0; n < *steps; ++n) swarm_.Tick(*pin);
        return Outcome::kDone;
    }
    return Outcome::kNotACommand;
}

void TraceSession::Dump() {
    // The member buffer keeps its capacity from one dump to the next, and the whole dump reaches
    // the printer in one call.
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
        const std::string index = std::to_string(i + 1);
        out += "swimmer " + index;
        for (float field : {s.x0, s.y0, s.x, s.y, s.vx, s.vy, s.ox, s.oy, s.wsum}) AppendHex(out, field);
        char colour[16];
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
    // All draw commands share this surface, so it is reset before each frame; Surface() exposes it
    // afterwards.
    surface_.Forget();
    Draw(swarm_, threeD, surface_);
    out_(surface_.Text());
}

} // namespace rivuly
