/*
 * Checks what a swarm becomes when its count or noise is given as text: which texts are taken,
 * where swimmers start, how colours consume the random stream, and what outlives a second build or
 * a refusal. Tables drive the count, home and noise cases, while the single tests compare a swarm
 * with an earlier copy of itself, a twin or a fresh Random. Known values are put in before a call
 * that may refuse, so that both an unwanted change and a missing one show up.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <ostream>
#include <string>
#include <vector>

#include "model/swarm.h"

namespace {

using rivuly::CountReading;
using rivuly::NoiseReading;
using rivuly::Swarm;

// For refused rows count is a filler 0 that the test never compares; the swarm must then still
// hold its earlier swimmers.
struct CountCase {
    std::string text;
    CountReading reading;
    int count; // when accepted
};

// Table rows print their text, cut short, as the test's name.
std::string Shown(const std::string& text) {
    // Up to 24 characters appear whole. The row of 100000 zeros and a 5 becomes its first 12
    // zeros, dots and "(100001 chars)", which keeps test listings readable.
    return text.size() <= 24 ? '"' + text + '"' : '"' + text.substr(0, 12) + "...\" (" + std::to_string(text.size()) + " chars)";
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of its
// type.
void PrintTo(const CountCase& c, std::ostream* out) { *out << Shown(c.text); }

class CountTextTest : public testing::TestWithParam<CountCase> {};

TEST_P(CountTextTest, RoundsToNearestEvenOrRefuses) {
    const CountCase& c = GetParam();
    Swarm swarm;
    // No accepted row of the table expects 7, so an accepted text that changed nothing fails as
    // surely as a refused one that changed something.
    ASSERT_EQ(swarm.Rebuild("7"), CountReading::kAccepted);
    EXPECT_EQ(swarm.Rebuild(c.text), c.reading);
    const int expected = c.reading == CountReading::kAccepted ? c.count : 7;
    EXPECT_EQ(swarm.Count(), expected);
    EXPECT_EQ(swarm.Swimmers().size(), static_cast<std::size_t>(expected));
}

INSTANTIATE_TEST_SUITE_P(Texts, CountTextTest, testing::Values(
    CountCase{"100", CountReading::kAccepted, 100},
    CountCase{"100abc", CountReading::kAccepted, 100},
    CountCase{"2.5", CountReading::kAccepted, 2},
    CountCase{"3.5", CountReading::kAccepted, 4},
    CountCase{"99.5", CountReading::kAccepted, 100},
    CountCase{"15", CountReading::kAccepted, 15},
    CountCase{"1.5", CountReading::kAccepted, 2},
    CountCase{"32767", CountReading::kAccepted, 32767},
    CountCase{"32767.4", CountReading::kAccepted, 32767},
    CountCase{std::string(100000, '0') + "5", CountReading::kAccepted, 5},
    CountCase{"", CountReading::kTooSmall, 0},
    CountCase{"abc", CountReading::kTooSmall, 0},
    CountCase{"-4", CountReading::kTooSmall, 0},
    CountCase{"1", CountReading::kTooSmall, 0},
    CountCase{"1.4", CountReading::kTooSmall, 0},
    CountCase{"0.5", CountReading::kTooSmall, 0},
    CountCase{"32767.5", CountReading::kTooLarge, 0},
    CountCase{"32768", CountReading::kTooLarge, 0},
    CountCase{"65538", CountReading::kTooLarge, 0},
    CountCase{std::string("1").append(100000, '0'), CountReading::kTooLarge, 0}));

struct Homes {
    int count;
    int left; // swimmers 1..left start at (30, 50), the rest at (70, 50)
};

void PrintTo(const Homes& h, std::ostream* out) { *out << "count " << h.count; }

class HomesTest : public testing::TestWithParam<Homes> {};

TEST_P(HomesTest, LeftGroupThenRightGroupAtRest) {
    Swarm swarm;
    ASSERT_EQ(swarm.Rebuild(std::to_string(GetParam().count)), CountReading::kAccepted);
    const auto swimmers = swarm.Swimmers();
    for (std::size_t i = 0; i < swimmers.size(); ++i) {
        const rivuly::Swimmer& s = swimmers[i];
        // i counts from 0 and left from 1, so "less than" is right: with 5 swimmers and left 2,
        // indices 0 and 1 are at 30 and indices 2 to 4 at 70.
        const float home = static_cast<int>(i) < GetParam().left ? 30.0f : 70.0f;
        EXPECT_EQ(s.x0, home) << "swimmer " << i + 1;
        EXPECT_EQ(s.x, home);
        EXPECT_EQ(s.y0, 50.0f);
        EXPECT_EQ(s.y, 50.0f);
        EXPECT_EQ(s.vx, 0.0f);
        EXPECT_EQ(s.vy, 0.0f);
        EXPECT_EQ(s.ox, 0.0f);
        EXPECT_EQ(s.oy, 0.0f);
        EXPECT_EQ(s.wsum, 0.0f);
        EXPECT_EQ(s.color & 0xff000000u, 0u);
        // Red is the low byte and blue the third, both scaled to at most 150. Green, in between,
        // may fill its byte, so it has no bound to check.
        EXPECT_LE(s.color & 0xffu, 150u);
        EXPECT_LE(s.color >> 16, 150u);
        // The tail starts at (0, 0) for every age, not at the swimmer's home; only ticks put
        // positions into it.
        for (int age = 0; age < rivuly::Tail::kLength; ++age) {
            EXPECT_EQ(swarm.Tail().At(age, static_cast<int>(i)).x, 0.0f);
            EXPECT_EQ(swarm.Tail().At(age, static_cast<int>(i)).y, 0.0f);
        }
    }
}

// In each row left is (count - 1) / 2 in whole numbers: 4 gives 1, 100 gives 49, 101 gives 50.
// Even counts therefore have two more swimmers on the right, odd counts one more.
INSTANTIATE_TEST_SUITE_P(Counts, HomesTest, testing::Values(
    Homes{2, 0}, Homes{3, 1}, Homes{4, 1}, Homes{5, 2}, Homes{6, 2}, Homes{100, 49}, Homes{101, 50}));

TEST(Rebuild, ColoursTakeThreeDrawsPerSwimmerInOrder) {
    Swarm swarm;
    ASSERT_EQ(swarm.Rebuild("50"), CountReading::kAccepted);
    rivuly::Random reference;
    for (const rivuly::Swimmer& s : swarm.Swimmers()) {
        // Separate statements fix the order of the draws; as arguments of one call they could be
        // evaluated in any order.
        const float red = reference.Draw();
        const float green = reference.Draw();
        const float blue = reference.Draw();
        EXPECT_EQ(s.color, rivuly::MakeColour(red, green, blue));
    }
    // Equal states after 150 draws show that the build took nothing else from the stream.
    EXPECT_EQ(swarm.Rnd().State(), reference.State());
    // The first draws, about 0.7055, 0.5334 and 0.5795, times 150, 255 and 150 round to 106, 136
    // and 87, which are 6A, 88 and 57 from the low byte up.
    EXPECT_EQ(swarm.Swimmers()[0].color, 0x0057886Au);
}

TEST(Rebuild, AgainKeepsHomesAndSettingsButGoesOnAlongTheStream) {
    Swarm swarm;
    ASSERT_EQ(swarm.Load("100"), CountReading::kAccepted);
    swarm.Noise = 1.5f;
    swarm.MouseX = 12.5f;
    swarm.MouseY = -3.0f;
    swarm.Pressed = true;
    swarm.Blocked = {true, false, true, false};
    swarm.Tick(false);
    // A copy of its own, since the second build replaces the values it is compared with.
    const std::vector<rivuly::Swimmer> before(swarm.Swimmers().begin(), swarm.Swimmers().end());

    ASSERT_EQ(swarm.Rebuild("100"), CountReading::kAccepted);
    EXPECT_EQ(swarm.Noise, 1.5f);
    EXPECT_EQ(swarm.MouseX, 12.5f);
    EXPECT_EQ(swarm.MouseY, -3.0f);
    EXPECT_TRUE(swarm.Pressed);
    EXPECT_EQ(swarm.Blocked, (std::array<bool, 4>{true, false, true, false}));
    int sameColour = 0;
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(swarm.Swimmers()[i].x0, before[i].x0);
        EXPECT_EQ(swarm.Swimmers()[i].x, before[i].x0);
        EXPECT_EQ(swarm.Swimmers()[i].vx, 0.0f);
        sameColour += swarm.Swimmers()[i].color == before[i].color;
    }
    // The second build draws new colours, but two may coincide by chance, so a few matches among
    // the 100 are tolerated.
    EXPECT_LT(sameColour, 3);
}

TEST(Rebuild, SameColoursOnEveryRun) {
    Swarm first, second;
    ASSERT_EQ(first.Load("100"), CountReading::kAccepted);
    ASSERT_EQ(second.Load("100"), CountReading::kAccepted);
    // This holds only while each swarm has its own generator with the same start; a shared one
    // would give the second swarm later draws.
    for (std::size_t i = 0; i < 100; ++i) EXPECT_EQ(first.Swimmers()[i].color, second.Swimmers()[i].color);
}

TEST(Rebuild, RefusalKeepsTheSwarmItsColoursAndTheRandomState) {
    Swarm swarm;
    ASSERT_EQ(swarm.Load("5"), CountReading::kAccepted);
    // Moves the swarm off its freshly built state, so that a refusal which quietly rebuilt it
    // would be noticed.
    swarm.Tick(false);
    const std::vector<rivuly::Swimmer> before(swarm.Swimmers().begin(), swarm.Swimmers().end());
    const rivuly::TailPoint head = swarm.Tail().At(0, 2);
    const std::uint32_t state = swarm.Rnd().State();

    for (const char* text : {"", "abc", "1", "-4", "40000"}) {
        EXPECT_NE(swarm.Rebuild(text), CountReading::kAccepted) << text;
        EXPECT_NE(swarm.Load(text), CountReading::kAccepted) << text;
    }
    // Fatal on purpose: with fewer swimmers the indexing below would run out of range.
    ASSERT_EQ(swarm.Count(), 5);
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(swarm.Swimmers()[i].x, before[i].x);
        EXPECT_EQ(swarm.Swimmers()[i].vy, before[i].vy);
        EXPECT_EQ(swarm.Swimmers()[i].color, before[i].color);
    }
    EXPECT_EQ(swarm.Tail().At(0, 2).x, head.x);
    EXPECT_EQ(swarm.Rnd().State(), state);
}

TEST(Rebuild, LoadSetsNoiseOnlyWhenTheCountIsAccepted) {
    Swarm swarm;
    EXPECT_EQ(swarm.Load("abc"), CountReading::kTooSmall);
    EXPECT_EQ(swarm.Noise, 0.0f);
    EXPECT_EQ(swarm.Count(), 0);
    EXPECT_EQ(swarm.Load("100"), CountReading::kAccepted);
    EXPECT_EQ(swarm.Noise, 0.4f);
    // Widening to double is exact, so this pins the stored single nearest to 0.4.
    EXPECT_EQ(static_cast<double>(swarm.Noise), 0.4000000059604645);
    swarm.Noise = 2.0f;
    EXPECT_EQ(swarm.Rebuild("10"), CountReading::kAccepted);
    EXPECT_EQ(swarm.Noise, 2.0f);
}

TEST(Rebuild, ALoadedSwarmTicksFromItsHomes) {
    Swarm swarm;
    ASSERT_EQ(swarm.Load("3"), CountReading::kAccepted);
    swarm.Tick(false);
    // Of 3 swimmers only the first has its home at 30. The newest tail point is exactly that home,
    // even with the noise of 0.4 that Load sets.
    EXPECT_EQ(swarm.Tail().At(0, 0).x, 30.0f);
}

struct NoiseCase {
    std::string text;
    NoiseReading reading;
    float noise; // when accepted
};

void PrintTo(const NoiseCase& c, std::ostream* out) { *out << Shown(c.text); }

class NoiseTextTest : public testing::TestWithParam<NoiseCase> {};

TEST_P(NoiseTextTest, TenthOfTheReadingOrRefused) {
    const NoiseCase& c = GetParam();
    Swarm swarm;
    // 7 is not the result of any accepted row, so a SetNoise that failed to store would be caught.
    swarm.Noise = 7.0f;
    EXPECT_EQ(rivuly::ReadNoise(c.text), c.reading); // without setting anything
    EXPECT_EQ(swarm.Noise, 7.0f);
    EXPECT_EQ(swarm.SetNoise(c.text), c.reading);
    EXPECT_EQ(swarm.Noise, c.reading == NoiseReading::kAccepted ? c.noise : 7.0f);
}

// Unlike a count, text without a number is accepted here and reads as 0, and negative values are
// allowed. The range is judged on the tenth, so the reading itself may exceed a single: 3.5e39 is
// refused because 3.5e38 is still above FLT_MAX, about 3.4e38. A value too tiny to represent
// becomes 0 and is accepted.
INSTANTIATE_TEST_SUITE_P(Texts, NoiseTextTest, testing::Values(
    NoiseCase{"4", NoiseReading::kAccepted, 0.4f},
    NoiseCase{"", NoiseReading::kAccepted, 0.0f},
    NoiseCase{"abc", NoiseReading::kAccepted, 0.0f},
    NoiseCase{"15", NoiseReading::kAccepted, 1.5f},
    NoiseCase{"0.5", NoiseReading::kAccepted, 0.05f},
    NoiseCase{"-4", NoiseReading::kAccepted, -0.4f},
    NoiseCase{"12", NoiseReading::kAccepted, 1.2f},
    NoiseCase{"100abc", NoiseReading::kAccepted, 10.0f},
    // A tenth just inside single range is kept; one that rounds to infinity is not.
    NoiseCase{"340282346638528859811704183484516925440", NoiseReading::kAccepted, 3.4028234e37f},
    NoiseCase{"3402823466385288598117041834845169254400", NoiseReading::kAccepted, FLT_MAX},
    NoiseCase{"-3402823466385288598117041834845169254400", NoiseReading::kAccepted, -FLT_MAX},
    NoiseCase{"3500000000000000000000000000000000000000", NoiseReading::kOutOfRange, 0},
    NoiseCase{"-3500000000000000000000000000000000000000", NoiseReading::kOutOfRange, 0},
    NoiseCase{std::string("1").append(100000, '0'), NoiseReading::kOutOfRange, 0},
    NoiseCase{std::string("0.").append(100000, '0').append("1"), NoiseReading::kAccepted, 0.0f}));

} // namespace
