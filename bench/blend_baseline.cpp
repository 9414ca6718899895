// Compiled with the namespace rivuly renamed (bench/CMakeLists.txt): every
// name of the model below is the baseline tree's.

#include "blend_baseline.h"

#include <cstring>
#include <vector>

#include "model/blend_sums.h"

namespace rivuly_bench {

std::size_t BaselineSwimmerSize() { return sizeof(rivuly::Swimmer); }

namespace {

void Blend(void* swimmers, std::size_t count, rivuly::BlendThreads threads) {
    static rivuly::BlendScratch scratch;
    static std::vector<rivuly::Swimmer> own;
    own.resize(count);
    std::memcpy(own.data(), swimmers, count * sizeof(rivuly::Swimmer));
    rivuly::BlendSums(own, scratch, threads);
    std::memcpy(swimmers, own.data(), count * sizeof(rivuly::Swimmer));
}

} // namespace

void BaselineBlendOneThread(void* swimmers, std::size_t count) {
    Blend(swimmers, count, rivuly::BlendThreads::kOne);
}

void BaselineBlend(void* swimmers, std::size_t count) { Blend(swimmers, count, rivuly::BlendThreads::kAll); }

} // namespace rivuly_bench
