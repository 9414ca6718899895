#pragma once

// The pairwise pass of the tree that RIVULY_BENCH_BASELINE names, built into
// swarm-bench beside this tree's (bench/CMakeLists.txt). The seam names no
// type of either tree: the swimmers cross it as bytes.

#include <cstddef>

namespace rivuly_bench {

// The size of that tree's swimmer, which must be this tree's for the two
// passes to take the same input.
std::size_t BaselineSwimmerSize();

// That tree's BlendSums on the calling thread over `count` swimmers at
// `swimmers`, in place.
void BaselineBlendOneThread(void* swimmers, std::size_t count);

// The same on as many threads as that tree's pass uses.
void BaselineBlend(void* swimmers, std::size_t count);

} // namespace rivuly_bench
