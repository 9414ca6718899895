/*
 * Pins the random stream and the colours made from it. The first draws are fixed by value, then
 * 100000 steps are checked against the recurrence worked out here, and a table checks how
 * MakeColour scales, rounds and packs three draws.
 */
#include <gtest/gtest.h>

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

TEST(Random, FollowsTheCongruence) {
    Random random;
    std::uint32_t state = Random::kStartState;
    for (int n = 0; n < 100000; ++n) {
        state = static_cast<std::uint32_t>((state * 16598013ull + 12820163ull) % (1u << 24));
        const float draw = random.Draw();
        ASSERT_EQ(random.State(), state);
        // The state stays below 2^24, which a float holds exactly, so the largest draw is
        // 16777215/16777216 and 1.0 is never reached.
        ASSERT_EQ(draw, static_cast<float>(state) / static_cast<float>(1u << 24));
        ASSERT_LT(draw, 1.0f);
        ASSERT_GE(draw, 0.0f);
    }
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
