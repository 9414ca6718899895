#include "swarm.h"

#include <cmath>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include "common/tsan_edges.h"

#include "blend_scratch.h"
#include "blend_sums.h"
#include "numbers.h"

namespace rivuly {

namespace {

// The hand-overs to the workers and back, for ThreadSanitizer (tsan_edges.h).
TsanEdges edges;

// Swimmers handed to one worker at a time by EachSwimmer.
constexpr std::size_t kSwimmersPerTask = 1024;

// `step` for every swimmer, each on its own: on the workers from the count
// the pass shares out, on the calling thread below it.
template <class Step>
void EachSwimmer(std::span<Swimmer> swimmers, Step step) {
    if (swimmers.size() < kThreadedBlendFrom) {
        for (std::size_t i = 0; i < swimmers.size(); ++i) step(swimmers[i], i);
        return;
    }
    HandOut(edges);
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, swimmers.size(), kSwimmersPerTask),
                      Handed<edges>([&](const tbb::blocked_range<std::size_t>& range) {
                          for (std::size_t i = range.begin(); i < range.end(); ++i) step(swimmers[i], i);
                      }));
    TakeBack(edges);
}

// A double at or beyond this magnitude rounds to an infinite single.
constexpr double kSingleOverflow = 0x1.ffffffp+127;

std::uint32_t ColourPart(float draw, double scale) {
    return static_cast<std::uint32_t>(std::nearbyint(draw * scale)); // ties to even
}

} // namespace

// These members are defined here, where BlendScratch is a complete type; the header only declares
// it, and unique_ptr needs the full type to delete it.
Swarm::Scratch::Scratch() = default;
Swarm::Scratch::Scratch(const Scratch& other)
    : arrays(other.arrays ? std::make_unique<BlendScratch>(*other.arrays) : nullptr) {}
Swarm::Scratch& Swarm::Scratch::operator=(const Scratch& other) {
    if (this != &other) arrays = other.arrays ? std::make_unique<BlendScratch>(*other.arrays) : nullptr;
    return *this;
}
Swarm::Scratch::Scratch(Scratch&&) noexcept = default;
Swarm::Scratch& Swarm::Scratch::operator=(Scratch&&) noexcept = default;
Swarm::Scratch::~Scratch() = default;

std::uint32_t MakeColour(float red, float green, float blue) {
    return ColourPart(red, 150.0) | ColourPart(green, 255.0) << 8 | ColourPart(blue, 150.0) << 16;
}

CountReading Swarm::Rebuild(std::string_view countText) { return Rebuild(countText, false); }

CountReading Swarm::Load(std::string_view countText) { return Rebuild(countText, true); }

CountReading ReadCount(std::string_view countText) {
    const double count = std::nearbyint(ReadNumber(countText)); // ties to even
    // Tested as a double, before any narrowing, so an infinite reading is refused as too large.
    // "1.5" rounds to 2 and passes, "32767.5" rounds to 32768 and fails.
    if (count < kMinCount) return CountReading::kTooSmall;
    if (count > kMaxCount) return CountReading::kTooLarge;
    return CountReading::kAccepted;
}

CountReading Swarm::Rebuild(std::string_view countText, bool setLoadNoise) {
    const CountReading reading = ReadCount(countText);
    if (reading != CountReading::kAccepted) return reading;

    count_ = static_cast<std::int16_t>(std::nearbyint(ReadNumber(countText)));
    if (setLoadNoise) Noise = 0.4f;
    tail_ = rivuly::Tail(count_);
    swimmers_.assign(static_cast<std::size_t>(count_), Swimmer{});
    if (!blend_.arrays) blend_.arrays = std::make_unique<BlendScratch>();
    blend_.arrays->Reserve(swimmers_.size());
    Start();
    return CountReading::kAccepted;
}

NoiseReading ReadNoise(std::string_view noiseText) {
    return std::fabs(ReadNumber(noiseText) / 10.0) < kSingleOverflow ? NoiseReading::kAccepted
                                                                      : NoiseReading::kOutOfRange;
}

NoiseReading Swarm::SetNoise(std::string_view noiseText) {
    const NoiseReading reading = ReadNoise(noiseText);
    if (reading == NoiseReading::kAccepted) Noise = static_cast<float>(ReadNumber(noiseText) / 10.0);
    return reading;
}

void Swarm::Start() {
    for (Swimmer& s : swimmers_) {
        const float red = random_.Draw();
        const float green = random_.Draw();
        const float blue = random_.Draw();
        s.color = MakeColour(red, green, blue);
    }
    // The left group is swimmers k with Count / 2 > k (k from 1), the rest
    // start on the right.
    const double half = count_ / 2.0;
    for (std::size_t i = 0; i < swimmers_.size(); ++i) {
        Swimmer& s = swimmers_[i];
        s.x0 = s.x = half > static_cast<double>(i + 1) ? 30.0f : 70.0f;
        s.y0 = s.y = 50.0f;
    }
}

void Swarm::Tick(bool pinFirst) {
    // Also keeps the passes from using swimmers_[0] and the scratch arrays before Rebuild has made
    // them.
    if (count_ < kMinCount) return;
    AgeTails();
    if (Pressed) PullToPointer();
    WallsAndMove();
    BlendSums(swimmers_, *blend_.arrays);
    Blend();
    Jitter();
    if (pinFirst) Pin();
}

void Swarm::AgeTails() { tail_.Age(); }

void Swarm::PullToPointer() {
    swimmers_[0].x = MouseX;
    swimmers_[0].y = MouseY;
    for (Swimmer& s : swimmers_) {
        const double dx = static_cast<double>(MouseX) - s.x;
        const double dy = static_cast<double>(MouseY) - s.y;
        if (std::sqrt(dx * dx + dy * dy) < 10.0) {
            s.vx = Store(s.vx + dx / 50.0);
            s.vy = Store(s.vy + dy / 50.0);
        }
    }
}

void Swarm::WallsAndMove() {
    EachSwimmer(swimmers_, [this](Swimmer& s, std::size_t) {
        if (s.x > 100.0f) {
            if (Blocked[kRight]) { s.x = 100.0f; s.vx = -s.vx; }
            else s.x = Store(s.x - 100.0);
        }
        if (s.y > 100.0f) {
            if (Blocked[kBottom]) { s.y = 100.0f; s.vy = -s.vy; }
            else s.y = Store(s.y - 100.0);
        }
        // An overshoot past the left or top edge lands as far beyond the
        // opposite edge, not as far inside it.
        if (s.x < 0.0f) {
            if (Blocked[kLeft]) { s.x = 0.0f; s.vx = -s.vx; }
            else s.x = Store(100.0 - s.x);
        }
        if (s.y < 0.0f) {
            if (Blocked[kTop]) { s.y = 0.0f; s.vy = -s.vy; }
            else s.y = Store(100.0 - s.y);
        }
        s.wsum = 0.0f;
        s.x = Store(static_cast<double>(s.x) + s.vx);
        s.y = Store(static_cast<double>(s.y) + s.vy);
        s.ox = s.x;
        s.oy = s.y;
    });
}

void Swarm::Blend() {
    EachSwimmer(swimmers_, [this](Swimmer& s, std::size_t i) {
        // Neighbours too far away to weigh anything leave no mean to move by:
        // the swimmer stays where its own move put it.
        if (s.wsum == 0.0f) {
            s.x = s.ox;
            s.y = s.oy;
        } else {
            s.x = Store((static_cast<double>(s.x) - s.ox) / s.wsum + s.ox);
            s.y = Store((static_cast<double>(s.y) - s.oy) / s.wsum + s.oy);
        }
        tail_.At(0, static_cast<int>(i)) = {s.x, s.y};
    });
}

void Swarm::Jitter() {
    const double noise = Noise;
    for (Swimmer& s : swimmers_) {
        // Both draws are taken even at zero noise. With noise 0.4 a draw of 0.25 adds 0.1 - 0.2 =
        // -0.1.
        const double ux = random_.Draw();
        s.vx = Store((static_cast<double>(s.x) - s.ox) + ux * noise - noise / 2.0);
        const double uy = random_.Draw();
        s.vy = Store((static_cast<double>(s.y) - s.oy) + uy * noise - noise / 2.0);
    }
}

// Runs last, so the tail keeps the blended position and the velocity from Jitter stays; only the
// position goes home.
void Swarm::Pin() {
    swimmers_[0].x = swimmers_[0].x0;
    swimmers_[0].y = swimmers_[0].y0;
}

} // namespace rivuly
