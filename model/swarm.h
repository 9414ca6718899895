#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "random.h"
#include "swimmer.h"

namespace rivuly {

class BlendScratch;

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
