#pragma once

#include <algorithm>
#include <cfloat>
#include <string_view>

namespace rivuly {

// Reads the number a text starts with: an optional sign, digits, and "." as
// the only decimal mark, stopping at the first character that does not fit.
// Leading blanks are skipped; a text that starts with no number reads as 0.
// Independent of the locale; a reading beyond double range is an infinity.
double ReadNumber(std::string_view text);

// Rounds a double to the nearest single as a store of the model does. Values
// beyond single range saturate at the largest finite single so that no field
// of the swarm ever becomes infinite.
inline float Store(double v) {
    return static_cast<float>(std::clamp(v, -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX)));
}

} // namespace rivuly
