// The rule of the pairwise pass as it reads, the reference that the fast
// pass must give the bits of.

#include "model/blend_plain.h"

#include <cmath>

#include "model/numbers.h"

namespace rivuly {

void BlendRowPlain(std::span<Swimmer> swimmers, std::size_t i) {
    const std::size_t n = swimmers.size();
    Swimmer& me = swimmers[i];
    // The three sums live in the fields; locals of the same type round
    // exactly as the fields would.
    float x = me.x, y = me.y, wsum = me.wsum;
    for (std::size_t j = 0; j < n; ++j) {
        if (j == i) continue;
        const Swimmer& other = swimmers[j];
        const double dx = static_cast<double>(me.ox) - other.ox;
        const double dy = static_cast<double>(me.oy) - other.oy;
        float r = Store(std::sqrt(dx * dx + dy * dy));
        if (r < 1.0f) r = 1.0f;
        const double rd = r;
        const double w = 1.0 / (rd * rd * rd); // rd * rd is exact, so r^3 is rounded once
        x = Store(x + w * other.vx);
        y = Store(y + w * other.vy);
        wsum = Store(wsum + w);
    }
    me.x = x;
    me.y = y;
    me.wsum = wsum;
}

void BlendSumsPlain(std::span<Swimmer> swimmers) {
    for (std::size_t i = 0; i < swimmers.size(); ++i) BlendRowPlain(swimmers, i);
}

} // namespace rivuly
