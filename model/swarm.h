#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "random.h"

namespace rivuly {

class BlendScratch;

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

enum Wall { kTop = 0, kRight = 1, kBottom = 2, kLeft = 3 };

// What Rebuild made of a count text.
enum class CountReading {
    kAccepted,
    kTooSmall, // rounds below 2, including texts that start with no number
    kTooLarge, // rounds above 32767
};

// What a noise text did to Noise.
enum class NoiseReading {
    kAccepted,
    kOutOfRange, // its tenth is not a finite single
};

// The pen colour 0x00BBGGRR from three draws: red and blue scaled to 0..150,
// green to 0..255, each rounded to the nearest integer, ties to even.
std::uint32_t MakeColour(float red, float green, float blue);

inline constexpr int kMinCount = 2;
inline constexpr int kMaxCount = 32767;

// What Rebuild would make of a count text, without making anything: the
// number the text starts with, rounded to the nearest whole one, ties to
// even, must lie from kMinCount to kMaxCount.
CountReading ReadCount(std::string_view countText);

// What SetNoise would make of a noise text, without setting anything: the
// tenth of the number the text starts with must be a finite single.
NoiseReading ReadNoise(std::string_view noiseText);

// The swarm and the settings that steer it. The window owns one for its whole
// life; the tools and tests drive one without a window.
class Swarm {
public:
    // Settings, written by the window's handlers between ticks.
    float Noise = 0;           // jitter amplitude
    float MouseX = 0;          // last pointer position, surface units
    float MouseY = 0;
    bool Pressed = false;      // a pointer button is held over the surface
    std::array<bool, 4> Blocked{}; // indexed by Wall: true sends swimmers back

    // A fresh swarm from the count text. A refused text changes nothing.
    CountReading Rebuild(std::string_view countText);
    // The window's Load: Rebuild, with Noise set to 0.4 once the count is
    // accepted and before the arrays are made.
    CountReading Load(std::string_view countText);
    // Sets Noise to the text's reading divided by 10. A refused text keeps it.
    NoiseReading SetNoise(std::string_view noiseText);

    // One step of the swarm. With fewer than two swimmers (only before the
    // first Rebuild) there is nothing to step.
    void Tick(bool pinFirst);

    std::int16_t Count() const { return count_; }
    std::span<Swimmer> Swimmers() { return swimmers_; }
    std::span<const Swimmer> Swimmers() const { return swimmers_; }
    rivuly::Tail& Tail() { return tail_; }
    const rivuly::Tail& Tail() const { return tail_; }
    Random& Rnd() { return random_; }
    const Random& Rnd() const { return random_; }

private:
    CountReading Rebuild(std::string_view countText, bool setLoadNoise);
    void Start();

    void AgeTails();
    void PullToPointer();
    void WallsAndMove();
    void Blend();
    void Jitter();
    void Pin();

    std::int16_t count_ = 0;
    std::vector<Swimmer> swimmers_;
    rivuly::Tail tail_;
    Random random_;
    // The working arrays of the pairwise pass, made at Rebuild so that a tick
    // allocates nothing. They hold nothing from one tick to the next; a copy
    // of the swarm gets arrays of its own.
    struct Scratch {
        Scratch();
        Scratch(const Scratch& other);
        Scratch& operator=(const Scratch& other);
        Scratch(Scratch&&) noexcept;
        Scratch& operator=(Scratch&&) noexcept;
        ~Scratch();
        std::unique_ptr<BlendScratch> arrays;
    };
    Scratch blend_;
};

} // namespace rivuly
