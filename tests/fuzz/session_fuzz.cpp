// Fuzzes session scripts in swarm-trace's language through the model and the
// renderer: every line runs through the interpreter swarm-trace uses, every
// frame is drawn on the recording surface and on the window's raster surface.
// Counts above a few hundred are skipped and ticks are bounded, so that one
// input takes milliseconds. After every command:
//   - Count and both arrays agree, and Count is 0 (no swarm yet) or at least 2;
//   - a tick draws exactly 2 x Count random values per step, and none
//     without a swarm of at least two;
//   - every field of the model is finite, every colour in range;
//   - a frame is well formed, and every pixel it draws at is the pixel of a
//     tail point (plain or shifted for the shadow);
//   - the fast blending pass gives the plain loop's bits, on one thread and
//     over the worker threads (CheckBlendKernel).
// And for every line, the error line that quotes it is at most
// kErrorLineBytes of valid UTF-8, one "\n" at its end and no other control
// byte.

#include <algorithm>
#include <bit>
#include <clocale>
#include <cmath>
#include <cuchar>
#include <cstdlib>
#include <string>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz_check.h"
#include "model/blend_sums.h"
#include "model/numbers.h"
#include "model/swarm.h"
#include "render/draw.h"
#include "render/qt/raster_surface.h"
#include "tools/trace_session.h"

namespace {

using rivuly::Operation;
using rivuly::Swarm;
using rivuly::TraceSession;

constexpr int kMaxFuzzCount = 300;      // larger counts are skipped
constexpr long kMaxFuzzSteps = 40;      // per tick command; more is refused
constexpr long kPairStepBudget = 2'000'000; // swimmer pairs stepped per input

bool Finite(float value) { return std::isfinite(value); }

void CheckState(const Swarm& swarm) {
    const int count = swarm.Count();
    FUZZ_CHECK(count == 0 || count >= rivuly::kMinCount, "Count %d", count);
    FUZZ_CHECK(swarm.Swimmers().size() == static_cast<std::size_t>(count), "%zu swimmers for Count %d",
               swarm.Swimmers().size(), count);
    FUZZ_CHECK(swarm.Tail().Count() == count, "tails for %d swimmers, Count %d", swarm.Tail().Count(), count);
    FUZZ_CHECK(Finite(swarm.Noise) && Finite(swarm.MouseX) && Finite(swarm.MouseY), "settings not finite");
    for (int i = 0; i < count; ++i) {
        const rivuly::Swimmer& s = swarm.Swimmers()[static_cast<std::size_t>(i)];
        for (float field : {s.x0, s.y0, s.x, s.y, s.vx, s.vy, s.ox, s.oy, s.wsum})
            FUZZ_CHECK(Finite(field), "swimmer %d has a field %a", i + 1, field);
        const unsigned red = s.color & 0xff, green = s.color >> 8 & 0xff, blue = s.color >> 16 & 0xff;
        FUZZ_CHECK(s.color >> 24 == 0 && red <= 150 && green <= 255 && blue <= 150, "colour %06x",
                   static_cast<unsigned>(s.color));
        for (int age = 0; age < rivuly::Tail::kLength; ++age) {
            const rivuly::TailPoint p = swarm.Tail().At(age, i);
            FUZZ_CHECK(Finite(p.x) && Finite(p.y), "tail point %d of swimmer %d: %a %a", age + 1, i + 1, p.x, p.y);
        }
    }
}

// The fast blending pass, on one thread and over the worker threads, must
// give the plain loop's bits on every state the session reaches. The state
// enters the pass as a tick leaves it after pass 3 (x == ox, y == oy,
// wsum == 0).
void CheckBlendKernel(const Swarm& swarm) {
    std::vector<rivuly::Swimmer> plain(swarm.Swimmers().begin(), swarm.Swimmers().end());
    if (plain.size() < 2) return;
    for (rivuly::Swimmer& s : plain) {
        s.ox = s.x;
        s.oy = s.y;
        s.wsum = 0;
    }
    std::vector<rivuly::Swimmer> one = plain;
    std::vector<rivuly::Swimmer> all = plain;
    rivuly::BlendSumsPlain(plain);
    static rivuly::BlendScratch scratch;
    rivuly::BlendSums(one, scratch, rivuly::BlendThreads::kOne);
    rivuly::BlendSums(all, scratch, rivuly::BlendThreads::kAll);
    for (std::size_t i = 0; i < plain.size(); ++i) {
        const rivuly::Swimmer& s = plain[i];
        FUZZ_CHECK(Finite(s.x) && Finite(s.y) && Finite(s.wsum), "pass 4 gave %a %a %a", s.x, s.y, s.wsum);
        for (const rivuly::Swimmer* fast : {&one[i], &all[i]}) {
            FUZZ_CHECK(std::bit_cast<std::uint32_t>(fast->x) == std::bit_cast<std::uint32_t>(s.x) &&
                           std::bit_cast<std::uint32_t>(fast->y) == std::bit_cast<std::uint32_t>(s.y) &&
                           std::bit_cast<std::uint32_t>(fast->wsum) == std::bit_cast<std::uint32_t>(s.wsum),
                       "swimmer %zu of %zu: the fast pass (%s) gave %a %a %a, the plain loop %a %a %a", i + 1,
                       plain.size(), fast == &one[i] ? "one thread" : "threads", fast->x, fast->y, fast->wsum,
                       s.x, s.y, s.wsum);
        }
    }
}

void CheckFrame(const Swarm& swarm, const std::vector<Operation>& ops) {
    FUZZ_CHECK(ops.size() >= 2 && ops[0].kind == Operation::Kind::kClear &&
                   ops[1].kind == Operation::Kind::kDeviceContext,
               "a frame must start with clear and fetch its device context");
    const std::int64_t dc = ops[1].value;
    std::set<std::pair<std::int32_t, std::int32_t>> pixels;
    for (int i = 0; i < swarm.Count(); ++i) {
        for (int age = 0; age < rivuly::Tail::kLength; ++age) {
            for (int shift : {0, 1}) {
                if (const auto p = rivuly::ToPixel(swarm.Tail().At(age, i), shift)) pixels.insert({p->x, p->y});
            }
        }
    }
    bool moved = false;
    for (std::size_t k = 2; k < ops.size(); ++k) {
        const Operation& op = ops[k];
        switch (op.kind) {
        case Operation::Kind::kClear:
        case Operation::Kind::kDeviceContext: FUZZ_CHECK(false, "operation %zu: a second clear or context", k); break;
        case Operation::Kind::kPenColor: FUZZ_CHECK(op.value >= 0 && op.value <= 0xffffff, "colour %lld", (long long)op.value); break;
        case Operation::Kind::kPenWidth: FUZZ_CHECK(op.value >= 1 && op.value <= 11, "width %lld", (long long)op.value); break;
        case Operation::Kind::kMoveTo:
        case Operation::Kind::kLineTo:
            FUZZ_CHECK(op.value == dc, "operation %zu on device context %lld", k, (long long)op.value);
            FUZZ_CHECK(op.kind == Operation::Kind::kMoveTo || moved, "operation %zu: a line from nowhere", k);
            FUZZ_CHECK(pixels.count({op.x, op.y}) == 1, "operation %zu at (%d, %d), no tail point's pixel", k, op.x,
                       op.y);
            moved = true;
            break;
        }
    }
}

// A count text that reads as more swimmers than the fuzzer steps, but still
// as a count: such lines are skipped.
bool TooManySwimmers(std::string_view line) {
    std::string_view text;
    if (line.starts_with("load ")) text = line.substr(5);
    else if (line.starts_with("rebuild ")) text = line.substr(8);
    else return false;
    const double count = std::nearbyint(rivuly::ReadNumber(text));
    return count > kMaxFuzzCount && count <= rivuly::kMaxCount;
}

} // namespace

void CheckErrorLine(const std::string& error) {
    // glibc's own reading of UTF-8, which refuses overlong forms, surrogates
    // and whatever lies beyond U+10FFFF.
    static const bool utf8 = std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr;
    FUZZ_CHECK(utf8, "no C.UTF-8 locale");
    FUZZ_CHECK(error.size() <= rivuly::kErrorLineBytes, "an error line of %zu bytes", error.size());
    FUZZ_CHECK(!error.empty() && error.back() == '\n', "an error line without its line end");
    std::mbstate_t state{};
    for (std::size_t at = 0; at + 1 < error.size();) {
        const auto byte = static_cast<unsigned char>(error[at]);
        FUZZ_CHECK(byte >= 0x20 && byte != 0x7F, "control byte %02x in an error line", byte);
        char32_t c = 0;
        const std::size_t length = std::mbrtoc32(&c, error.data() + at, error.size() - 1 - at, &state);
        FUZZ_CHECK(length >= 1 && length <= 4, "not UTF-8 at byte %zu of an error line", at);
        FUZZ_CHECK(c < 0x80 || c > 0x9F, "C1 control U+%04X in an error line", static_cast<unsigned>(c));
        at += length;
    }
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view script(reinterpret_cast<const char*>(data), size);
    TraceSession session([](std::string_view) {}, [](std::string_view) {}, kMaxFuzzSteps);
    const Swarm& swarm = session.State();
    std::optional<rivuly::RasterSurface> raster;
    // Follows the swarm's random source: 3 x Count draws for a fresh swarm,
    // 2 x Count for every step.
    rivuly::Random expected;
    long pairSteps = 0;

    std::size_t start = 0;
    while (start < script.size()) {
        std::size_t end = script.find('\n', start);
        if (end == std::string_view::npos) end = script.size();
        const std::string_view line = rivuly::WithoutLineEnd(script.substr(start, end - start));
        start = end + 1;
        if (TooManySwimmers(line)) continue;

        const long before = swarm.Count();
        CheckErrorLine(rivuly::ErrorLine("swarm-trace: line 1: not a command", line));
        const TraceSession::Outcome outcome = session.Run(line);
        CheckState(swarm);
        if (outcome != TraceSession::Outcome::kDone) continue;

        const std::string_view command = line.substr(0, line.find(' '));
        const std::string_view rest = line.substr(std::min(line.size(), command.size() + 1));
        if (command == "load" || command == "rebuild") {
            const double count = std::nearbyint(rivuly::ReadNumber(rest));
            if (count >= rivuly::kMinCount && count <= rivuly::kMaxCount) {
                FUZZ_CHECK(swarm.Count() == count, "Count %d for a count text read as %g", swarm.Count(), count);
                for (long k = 0; k < 3 * swarm.Count(); ++k) expected.Draw();
            } else {
                FUZZ_CHECK(swarm.Count() == before, "a refused count changed Count to %d", swarm.Count());
            }
        } else if (command == "tick") {
            // "tick P", "tick P " and "tick P N": an empty N is one step.
            const std::size_t space = rest.find(' ');
            const std::string n(space == std::string_view::npos ? std::string_view() : rest.substr(space + 1));
            const long steps = n.empty() ? 1 : std::atol(n.c_str());
            if (before >= rivuly::kMinCount) {
                for (long k = 0; k < 2 * before * steps; ++k) expected.Draw();
                pairSteps += steps * before * before;
            }
            CheckBlendKernel(swarm);
        } else if (command == "draw") {
            CheckFrame(swarm, session.Surface().Operations());
            if (!raster) raster.emplace();
            rivuly::Draw(swarm, rest == "1", *raster);
            FUZZ_CHECK(raster->Image().width() == rivuly::RasterSurface::kSize &&
                           raster->Image().height() == rivuly::RasterSurface::kSize,
                       "the raster surface changed size");
        }
        FUZZ_CHECK(swarm.Rnd().State() == expected.State(), "after \"%.*s\" the random source is at %u, expected %u",
                   static_cast<int>(line.size()), line.data(), swarm.Rnd().State(), expected.State());
        if (pairSteps > kPairStepBudget) break;
    }
    return 0;
}
