#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace rivuly {

// One swimmer. The field order is part of the program's contract: tools and
// tests print the fields in this order.
struct Swimmer {
    float x0 = 0;   // home x
    float y0 = 0;   // home y
    float x = 0;    // position; inside a tick also the blending accumulator
    float y = 0;
    float vx = 0;   // velocity, world units per tick
    float vy = 0;
    float ox = 0;   // position after the own move of the current tick
    float oy = 0;
    float wsum = 0; // sum of neighbour weights gathered in the current tick
    std::uint32_t color = 0; // pen colour 0x00BBGGRR
};

struct TailPoint {
    float x = 0;
    float y = 0;
};

// The last ten positions of every swimmer. Age 0 is the newest point (the one
// the last tick recorded), age 9 the oldest. Stored swimmer by swimmer as a
// ring: ageing every tail moves one shared head instead of copying points.
class Tail {
public:
    static constexpr int kLength = 10;

    Tail() = default;
    explicit Tail(int count) : points_(static_cast<std::size_t>(count) * kLength) {}

    // The number of swimmers the tails are made for.
    int Count() const { return static_cast<int>(points_.size() / kLength); }

    /* 0 <= age < kLength, 0 <= i < count */
    TailPoint& At(int age, int i) { return points_[Slot(age, i)]; }
    const TailPoint& At(int age, int i) const { return points_[Slot(age, i)]; }

    // Swimmer i's points as stored, for reading a whole tail in one go: the
    // point of age a sits at index (Head() + a) % kLength.
    std::span<const TailPoint, kLength> Ring(int i) const {
        return std::span<const TailPoint, kLength>(points_.data() + static_cast<std::size_t>(i) * kLength, kLength);
    }
    int Head() const { return head_; }

    // Makes every point one age older; the oldest is dropped and age 0 holds
    // a stale point until the tick writes the new head.
    void Age() { head_ = (head_ + kLength - 1) % kLength; }

private:
    std::size_t Slot(int age, int i) const {
        return static_cast<std::size_t>(i) * kLength + static_cast<std::size_t>((head_ + age) % kLength);
    }

    std::vector<TailPoint> points_;
    int head_ = 0;
};

} // namespace rivuly
