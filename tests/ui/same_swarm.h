/*
 * Tells whether two swarms are in the same state, stopping at the first difference: the counts,
 * then each swimmer with its colour and tail, then the noise, the mouse, the two flags and the
 * state of Rnd.
 */
#pragma once

#include <bit>
#include <cstdint>

#include "model/swarm.h"

namespace rivuly {

// Every field, bit for bit.
inline bool SameSwarm(const Swarm& a, const Swarm& b) {
    // Comes first, as the loop below indexes both swarms by a's count.
    if (a.Count() != b.Count()) return false;
    // Unlike ==, this tells 0.0f from -0.0f and finds a NaN equal to one of the same bits.
    const auto same = [](float x, float y) { return std::bit_cast<std::uint32_t>(x) == std::bit_cast<std::uint32_t>(y); };
    for (int i = 0; i < a.Count(); ++i) {
        const Swimmer& s = a.Swimmers()[i];
        const Swimmer& t = b.Swimmers()[i];
        for (auto field : {&Swimmer::x0, &Swimmer::y0, &Swimmer::x, &Swimmer::y, &Swimmer::vx, &Swimmer::vy,
                           &Swimmer::ox, &Swimmer::oy, &Swimmer::wsum}) {
            if (!same(s.*field, t.*field)) return false;
        }
        if (s.color != t.color) return false;
        for (int age = 0; age < Tail::kLength; ++age) {
            if (!same(a.Tail().At(age, i).x, b.Tail().At(age, i).x)) return false;
            if (!same(a.Tail().At(age, i).y, b.Tail().At(age, i).y)) return false;
        }
    }
    return same(a.Noise, b.Noise) && same(a.MouseX, b.MouseX) && same(a.MouseY, b.MouseY) &&
           a.Pressed == b.Pressed && a.Blocked == b.Blocked && a.Rnd().State() == b.Rnd().State();
}

} // namespace rivuly
