#pragma once

#include <cstddef>
#include <span>

#include "swimmer.h"

namespace rivuly {

// The pairwise pass of a tick: for every swimmer i and every other swimmer j
// in ascending order, the weight w = 1 / max(r, 1)^3 of their distance r
// between the own-move positions (ox, oy), added as w * v_j to (x, y) and as
// w to wsum, each term rounded into the field. This plain loop is the
// reference: the fast pass (blend_sums.h) must give the same bits.
/* on entry x == ox, y == oy and wsum == 0 for every swimmer */
void BlendSumsPlain(std::span<Swimmer> swimmers);

// The plain loop for swimmer i alone: the fast pass redoes with it a row
// whose sums overflowed.
void BlendRowPlain(std::span<Swimmer> swimmers, std::size_t i);

} // namespace rivuly
