#pragma once

#include <span>

#include "swarm.h"

namespace rivuly {

// The pairwise pass of a tick: for every swimmer i and every other swimmer j
// in ascending order, the weight w = 1 / max(r, 1)^3 of their distance r
// between the own-move positions (ox, oy), added as w * v_j to (x, y) and as
// w to wsum, each term rounded into the field. Every later, faster version
// must give the same bits.
/* on entry x == ox, y == oy and wsum == 0 for every swimmer */
void BlendSums(std::span<Swimmer> swimmers);

} // namespace rivuly
