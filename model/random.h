#pragma once

#include <cstdint>

namespace rivuly {

// The swarm's one source of uniform singles in [0, 1): a 24-bit linear
// congruential generator. It starts from the same state on every run and is
// never reseeded, so every run repeats the same colours and jitter.
class Random {
public:
    static constexpr std::uint32_t kStartState = 327680;

    float Draw() {
        state_ = (state_ * 16598013u + 12820163u) & 0xFFFFFFu;
        return static_cast<float>(state_) / 16777216.0f; // exact: 24 bits over 2^24
    }

    std::uint32_t State() const { return state_; }

private:
    std::uint32_t state_ = kStartState;
};

} // namespace rivuly
