#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>

#include "model/random.h"
#include "model/swarm.h"

namespace {

using rivuly::Random;

TEST(Random, FirstDrawsFromTheStartingState) {
    Random random;
    EXPECT_EQ(random.State(), 327680u);
    EXPECT_EQ(random.Draw(), 0.7055475115776062f);
    EXPECT_EQ(random.Draw(), 0.5334240198135376f);
    EXPECT_EQ(random.Draw(), 0.5795186161994934f);
}

// States and draws far into the sequence, printed once from this generator
// (a program that called Draw from a fresh Random and printed State() and the
// draw's bits after the given number of draws).
struct Known {
    int draws;
    std::uint32_t state;
    float draw;
};

TEST(Random, KnownDrawsFarIntoTheSequence) {
    constexpr Known known[] = {
        {10, 11895682u, 0x1.6b0704p-1f},
        {1000, 7849384u, 0x1.df16ap-2f},
        {100000, 10507168u, 0x1.40a74p-1f},
        {1000000, 12440640u, 0x1.7ba88p-1f},
    };
    Random random;
    int done = 0;
    for (const Known& k : known) {
        float draw = 0;
        for (; done < k.draws; ++done) draw = random.Draw();
        EXPECT_EQ(random.State(), k.state) << "after " << k.draws << " draws";
        EXPECT_EQ(draw, k.draw) << "after " << k.draws << " draws";
    }
}

// The full period: every 24-bit state once, so the draws run from 0 to the
// largest single below 1 and the start comes back after exactly 2^24 draws.
TEST(Random, VisitsEveryStateOncePerPeriod) {
    Random random;
    float least = 1;
    float most = 0;
    std::uint32_t draws = 0;
    do {
        const float draw = random.Draw();
        least = std::min(least, draw);
        most = std::max(most, draw);
        ++draws;
    } while (random.State() != Random::kStartState && draws <= (1u << 24));
    EXPECT_EQ(draws, 1u << 24);
    EXPECT_EQ(least, 0.0f);
    EXPECT_EQ(most, 0x1.fffffep-1f);
}

struct Tie {
    float red, green, blue;
    // Red is the lowest byte: draws 0.25, 0.5, 0.75 give 38, 128, 112, packed as 0x708026.
    std::uint32_t colour;
};

void PrintTo(const Tie& t, std::ostream* out) { *out << t.red << ' ' << t.green << ' ' << t.blue; }

class ColourTest : public testing::TestWithParam<Tie> {};

TEST_P(ColourTest, PartsRoundToNearestWithTiesToEven) {
    const Tie& t = GetParam();
    EXPECT_EQ(rivuly::MakeColour(t.red, t.green, t.blue), t.colour);
}

INSTANTIATE_TEST_SUITE_P(Draws, ColourTest, testing::Values(
    Tie{0.25f, 0.5f, 0.75f, 0x70'80'26},    // 37.5 -> 38, 127.5 -> 128, 112.5 -> 112
    Tie{0.75f, 0.25f, 0.25f, 0x26'40'70},   // 112.5 -> 112, 63.75 -> 64, 37.5 -> 38
    Tie{0.0f, 0.0f, 0.0f, 0x00'00'00},
    Tie{0.99999994f, 0.99999994f, 0.99999994f, 0x96'ff'96},
    Tie{0.7055475115776062f, 0.5334240198135376f, 0.5795186161994934f, 0x57'88'6a}));

} // namespace
