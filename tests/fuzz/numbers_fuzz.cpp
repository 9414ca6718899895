// Fuzzes the number reading with any text, and the count and noise fields
// that read with it. Checks every reading against a reference: the rule's
// longest prefix (blanks, a sign, digits, "." and digits) read by strtod in
// the C locale, and what Rebuild and SetNoise make of it.

#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "model/numbers.h"
#include "model/swarm.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The reading by the rule, done the plain way.
double Reference(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    std::string number;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) number += text[i++];
    bool digits = false;
    for (; i < text.size() && IsDigit(text[i]); ++i) number += text[i], digits = true;
    if (i < text.size() && text[i] == '.') {
        number += text[i++];
        for (; i < text.size() && IsDigit(text[i]); ++i) number += text[i], digits = true;
    }
    if (!digits) return 0.0;
    // Correctly rounded, subnormals included; an infinity beyond the range,
    // 0 below it.
    return std::strtod(number.c_str(), nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const double value = rivuly::ReadNumber(text);
    FUZZ_CHECK(!std::isnan(value), "reads as NaN");
    const double expected = Reference(text);
    FUZZ_CHECK(value == expected, "reads as %a, expected %a", value, expected);

    // The count field: accepted exactly when the rounded reading is a count.
    rivuly::Swarm swarm;
    const double rounded = std::nearbyint(value);
    const rivuly::CountReading count = swarm.Rebuild(text);
    if (rounded >= rivuly::kMinCount && rounded <= rivuly::kMaxCount) {
        FUZZ_CHECK(count == rivuly::CountReading::kAccepted, "count %a refused", value);
        FUZZ_CHECK(swarm.Count() == rounded, "count %d from %a", swarm.Count(), value);
    } else {
        FUZZ_CHECK(count == (rounded < rivuly::kMinCount ? rivuly::CountReading::kTooSmall
                                                          : rivuly::CountReading::kTooLarge),
                   "count %a not refused as it should be", value);
        FUZZ_CHECK(swarm.Count() == 0, "a refused count made %d swimmers", swarm.Count());
    }
    FUZZ_CHECK(swarm.Swimmers().size() == static_cast<std::size_t>(swarm.Count()) &&
                   swarm.Tail().Count() == swarm.Count(),
               "Count %d, %zu swimmers, tails for %d", swarm.Count(), swarm.Swimmers().size(), swarm.Tail().Count());

    // The noise field: a tenth of the reading, rounded once to a finite single.
    swarm.Noise = 0.25f;
    const rivuly::NoiseReading noise = swarm.SetNoise(text);
    const double tenth = value / 10.0;
    if (std::fabs(tenth) <= FLT_MAX) {
        FUZZ_CHECK(noise == rivuly::NoiseReading::kAccepted, "noise %a refused", value);
        FUZZ_CHECK(swarm.Noise == static_cast<float>(tenth), "noise %a from %a", swarm.Noise, value);
    } else if (noise == rivuly::NoiseReading::kAccepted) {
        // Just beyond the largest single, a tenth may still round to it.
        FUZZ_CHECK(std::fabs(swarm.Noise) == FLT_MAX, "noise %a from %a", swarm.Noise, value);
    } else {
        FUZZ_CHECK(swarm.Noise == 0.25f, "a refused noise changed Noise to %a", swarm.Noise);
    }
    FUZZ_CHECK(std::isfinite(swarm.Noise), "noise %a", swarm.Noise);
    return 0;
}
