/*
 * Checks single ticks of a swarm against values worked out by hand. A tick lets the pointer act,
 * then the walls, then moves each swimmer by its own velocity into ox and oy; the blend follows,
 * turning the others' velocities into a new position and velocity. The blended position goes into
 * the tail, jitter is added to the velocity only, and pinning finally sends swimmer 1 home.
 * Results are compared exactly, so the order of operations and the points where values are rounded
 * to single precision matter as much as the formulas. Many tests look at ox and oy because the
 * blend has not touched them.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "model/swarm.h"

namespace {

using rivuly::Swarm;
using rivuly::Swimmer;

// Sets position and velocity only; home and colour are not the caller's, so tests that need a real
// home use Load instead.
Swimmer At(float x, float y, float vx = 0, float vy = 0) {
    Swimmer s;
    s.x = x; s.y = y; s.vx = vx; s.vy = vy;
    return s;
}

// A swarm of the given swimmers: no jitter, no pointer, walls open.
Swarm Place(const std::vector<Swimmer>& placed) {
    // Rebuild and not Load, because Load would set the noise to 0.4 and jitter would blur the
    // expected values. It still spends three draws per swimmer on colours.
    Swarm swarm;
    // EXPECT, since ASSERT cannot be used in a function that returns a value. At least two
    // swimmers are needed: a smaller count is refused, and the copy below would then write into an
    // empty array.
    EXPECT_EQ(swarm.Rebuild(std::to_string(placed.size())), rivuly::CountReading::kAccepted);
    std::copy(placed.begin(), placed.end(), swarm.Swimmers().begin());
    return swarm;
}

// Replays the stream from its start, so comparing states tells how many draws a swarm has made.
std::uint32_t StateAfter(int draws) {
    rivuly::Random random;
    for (int n = 0; n < draws; ++n) random.Draw();
    return random.State();
}

TEST(TickWorkedExamples, TwoSwimmersExchangeVelocitiesOneUlpOff) {
    // The own moves lead to (11, 10) and (12, 11). Each then takes the other's velocity, which
    // leads to (11, 11) and (13, 11). The weighted term is rounded when added to a coordinate, and
    // this leaves an error of 2^-20, one last place for values from 8 to 16.
    Swarm swarm = Place({At(10, 10, 1, 0), At(12, 10, 0, 1)});
    swarm.Tick(false);
    const Swimmer& a = swarm.Swimmers()[0];
    const Swimmer& b = swarm.Swimmers()[1];
    EXPECT_EQ(a.x, 11.0f);
    EXPECT_EQ(a.y, 11.0f + 0x1p-20f);
    EXPECT_EQ(a.vx, 0.0f);
    EXPECT_EQ(a.vy, 1.0f + 0x1p-20f);
    EXPECT_EQ(b.x, 13.0f + 0x1p-20f);
    EXPECT_EQ(b.y, 11.0f);
    EXPECT_EQ(b.vx, 1.0f + 0x1p-20f);
    EXPECT_EQ(b.vy, 0.0f);
    EXPECT_EQ(swarm.Tail().At(0, 0).y, a.y);
    EXPECT_EQ(swarm.Tail().At(0, 1).x, b.x);
}

TEST(TickWorkedExamples, ThreeInARow) {
    Swarm swarm = Place({At(20, 20), At(21, 20, 1, 0), At(22, 20, 0, 1)});
    swarm.Tick(false);
    const Swimmer& mid = swarm.Swimmers()[1];
    EXPECT_EQ(mid.ox, 22.0f);
    // A neighbour weighs 1 / distance^3. From (22, 20), swimmer 1 is 2 away and weighs 0.125, and
    // swimmer 3, moved to (22, 21), is 1 away and weighs 1. Only swimmer 3 has a vertical
    // velocity, so the mean is 1 / 1.125 = 8/9.
    EXPECT_EQ(mid.wsum, 1.125f);
    EXPECT_EQ(mid.vx, 0.0f);
    // 20 + 8/9 is rounded at the magnitude of 20 before 20 is taken off again.
    EXPECT_EQ(mid.vy, 0x1.c71c8p-1f);
}

TEST(Tick, TermsFarBelowThePositionsLastPlaceAreLost) {
    // Swimmer 2, 50 units away, weighs 8e-6: its velocity 1e-3 adds 8e-9 to
    // a position of 50, far below its last place, so swimmer 1 takes none of it.
    Swarm swarm = Place({At(50, 50), At(0, 50, 0.001f, 0.001f)});
    // As swimmer 2 is the only neighbour, an exact weighted mean would be its full velocity of
    // 0.001. The zeros expected here pin the rounding, so a more precise blend would fail this
    // test.
    swarm.Tick(false);
    EXPECT_EQ(swarm.Swimmers()[0].x, 50.0f);
    EXPECT_EQ(swarm.Swimmers()[0].y, 50.0f);
    EXPECT_EQ(swarm.Swimmers()[0].vx, 0.0f);
    EXPECT_EQ(swarm.Swimmers()[0].vy, 0.0f);
}

TEST(Tick, FirstStepAfterStartKeepsPositionsAndGivesPureJitter) {
    Swarm swarm;
    ASSERT_EQ(swarm.Load("100"), rivuly::CountReading::kAccepted);
    rivuly::Random reference;
    // Skips the 300 draws that Load spent on colours, three for each swimmer.
    for (int n = 0; n < 300; ++n) reference.Draw();
    swarm.Tick(false);
    // The float 0.4 is widened, not the double 0.4. The jitter is worked out in double and
    // narrowed once at the end; any other order could differ in the last bit.
    const double noise = 0.4f;
    for (int i = 0; i < 100; ++i) {
        const Swimmer& s = swarm.Swimmers()[static_cast<std::size_t>(i)];
        // Everyone is at rest, so the blend has no velocity to pass on. Many swimmers share a
        // home, and the zero distances between them must not disturb the result.
        EXPECT_EQ(s.x, s.x0);
        EXPECT_EQ(s.y, 50.0f);
        EXPECT_EQ(swarm.Tail().At(0, i).x, s.x0);
        EXPECT_EQ(swarm.Tail().At(0, i).y, 50.0f);
        const float vx = static_cast<float>(0.0 + reference.Draw() * noise - noise / 2);
        const float vy = static_cast<float>(0.0 + reference.Draw() * noise - noise / 2);
        EXPECT_EQ(s.vx, vx) << "swimmer " << i + 1;
        EXPECT_EQ(s.vy, vy) << "swimmer " << i + 1;
    }
}

struct WallCase {
    const char* name;
    Swimmer swimmer;
    std::array<bool, 4> blocked; // top, right, bottom, left
    float ox, oy;                // where the walls and the own move leave it
};

void PrintTo(const WallCase& c, std::ostream* out) { *out << c.name; }

class WallTest : public testing::TestWithParam<WallCase> {};

TEST_P(WallTest, WallsActBeforeTheOwnMove) {
    const WallCase& c = GetParam();
    // The second swimmer is there because a swarm needs two; being at rest in the middle, it has
    // no effect on ox and oy.
    Swarm swarm = Place({c.swimmer, At(50, 50)});
    swarm.Blocked = c.blocked;
    swarm.Tick(false);
    EXPECT_EQ(swarm.Swimmers()[0].ox, c.ox);
    EXPECT_EQ(swarm.Swimmers()[0].oy, c.oy);
}

constexpr std::array<bool, 4> kOpen{false, false, false, false};
constexpr std::array<bool, 4> kAll{true, true, true, true};

// Positions 0 and 100 still count as inside. An open right wall takes 100 off: 100.5 becomes 0.5,
// and moving by 0.25 gives 0.75. An open left wall gives 100 - x, so -0.5 lands at 100.5 and -150
// at 250, outside again. A blocked wall puts the swimmer on its line and negates the velocity
// whatever its sign: from 100.5, a velocity of 1 leads to 99, but -1 leads to 101.
INSTANTIATE_TEST_SUITE_P(Cases, WallTest, testing::Values(
    WallCase{"OnRightLineBlocked", At(100, 40, 0.5f), kAll, 100.5f, 40},
    WallCase{"OnBottomLineBlocked", At(40, 100, 0, 0.5f), kAll, 40, 100.5f},
    WallCase{"OnLeftLineBlocked", At(0, 40, -0.5f), kAll, -0.5f, 40},
    WallCase{"OnTopLineBlocked", At(40, 0, 0, -0.5f), kAll, 40, -0.5f},
    WallCase{"RightOpenWraps", At(100.5f, 40, 0.25f), kOpen, 0.75f, 40},
    WallCase{"RightBlockedReflects", At(100.5f, 40, 1), {false, true, false, false}, 99, 40},
    WallCase{"RightBlockedNegatesANegativeVelocity", At(100.5f, 40, -1), {false, true, false, false}, 101, 40},
    WallCase{"LeftOpenLandsBeyondTheRightEdge", At(-0.5f, 40), kOpen, 100.5f, 40},
    WallCase{"LeftBlockedReflects", At(-0.5f, 40, -1), {false, false, false, true}, 1, 40},
    WallCase{"FarLeftLandsFarBeyondTheRight", At(-150, 40, 1), kOpen, 251, 40},
    WallCase{"BottomOpenWraps", At(40, 100.5f, 0, 0.25f), kOpen, 40, 0.75f},
    WallCase{"BottomBlockedReflects", At(40, 100.5f, 0, 1), {false, false, true, false}, 40, 99},
    WallCase{"TopOpenLandsBeyondTheBottomEdge", At(40, -0.5f), kOpen, 40, 100.5f},
    WallCase{"TopBlockedReflects", At(40, -0.5f, 0, -1), {true, false, false, false}, 40, 1},
    WallCase{"OnlyTheRightFlagActsOnTheRightWall", At(100.5f, 40), {true, false, true, true}, 0.5f, 40},
    WallCase{"OnlyTheBottomFlagActsOnTheBottomWall", At(40, 100.5f), {true, true, false, true}, 40, 0.5f},
    WallCase{"OnlyTheLeftFlagActsOnTheLeftWall", At(-0.5f, 40), {true, true, true, false}, 100.5f, 40},
    WallCase{"OnlyTheTopFlagActsOnTheTopWall", At(40, -0.5f), {false, true, true, true}, 40, 100.5f},
    WallCase{"CornerBothBlocked", At(100.5f, 100.5f, 1, 2), kAll, 99, 98},
    WallCase{"CornerBothOpen", At(-0.5f, 100.5f, 1, 2), kOpen, 101.5f, 2.5f}));

struct PullCase {
    const char* name;
    float x, y;
    bool pulled;
};

void PrintTo(const PullCase& c, std::ostream* out) { *out << c.name; }

class PointerTest : public testing::TestWithParam<PullCase> {};

TEST_P(PointerTest, PullsStrictlyWithinTenUnits) {
    const PullCase& c = GetParam();
    // The swimmer under test is the second, since a held button puts swimmer 1 on the pointer
    // itself.
    Swarm swarm = Place({At(90, 90), At(c.x, c.y)});
    swarm.MouseX = 50;
    swarm.MouseY = 50;
    swarm.Pressed = true;
    swarm.Tick(false);
    const Swimmer& s = swarm.Swimmers()[1];
    // The pull is a fiftieth of the offset, and both swimmers start at rest, so it is the whole
    // velocity. From x = 47 it is 3 / 50 = 0.06, and ox becomes 47.06.
    const float vx = c.pulled ? static_cast<float>((50.0 - c.x) / 50) : 0.0f;
    const float vy = c.pulled ? static_cast<float>((50.0 - c.y) / 50) : 0.0f;
    EXPECT_EQ(s.ox, static_cast<float>(static_cast<double>(c.x) + vx));
    EXPECT_EQ(s.oy, static_cast<float>(static_cast<double>(c.y) + vy));
}

// The diagonal rows use offsets of 6 and 8, whose distance is exactly 10; at that distance there
// is no pull.
INSTANTIATE_TEST_SUITE_P(Distances, PointerTest, testing::Values(
    PullCase{"ExactlyTenAcross", 60, 50, false},
    PullCase{"ExactlyTenDiagonal", 56, 58, false},
    PullCase{"JustInsideAcross", 59.99f, 50, true},
    PullCase{"JustInsideDiagonal", 56, 57.99f, true},
    PullCase{"Far", 20, 20, false},
    PullCase{"Near", 47, 52, true}));

TEST(Pointer, DragsSwimmerOneBeforeTheWalls) {
    Swarm swarm = Place({At(30, 30, 0.5f, 0), At(80, 80)});
    // Left of the open wall, -5 becomes 100 + 5 = 105, and the swimmer's own 0.5 then gives 105.5.
    swarm.MouseX = -5;
    swarm.MouseY = 40;
    swarm.Pressed = true;
    swarm.Tick(false);
    // Put on the pointer, no pull of its own, then the open left wall.
    EXPECT_EQ(swarm.Swimmers()[0].ox, 105.5f);
    EXPECT_EQ(swarm.Swimmers()[0].oy, 40.0f);
}

TEST(Pointer, IgnoredWhileNoButtonIsHeld) {
    // Swimmer 2 is only 2 units from the pointer and would be pulled if the button were held.
    Swarm swarm = Place({At(30, 30), At(52, 50)});
    swarm.MouseX = 50;
    swarm.MouseY = 50;
    swarm.Tick(false);
    EXPECT_EQ(swarm.Swimmers()[0].ox, 30.0f);
    EXPECT_EQ(swarm.Swimmers()[1].ox, 52.0f);
}

TEST(Pin, PutsSwimmerOneHomeAfterTheBlend) {
    Swarm pinned, free;
    pinned.Load("3");
    free.Load("3");
    // Both swarms get the same setup and make the same draws, so any difference between them comes
    // from the pin.
    for (Swarm* s : {&pinned, &free}) {
        s->Noise = 3.0f;
        s->Swimmers()[0].x = 40; // away from home, so the blend moves it
        s->Swimmers()[0].vx = 1.5f;
    }
    pinned.Tick(true);
    free.Tick(false);
    const Swimmer& p = pinned.Swimmers()[0];
    const Swimmer& f = free.Swimmers()[0];
    EXPECT_EQ(p.x, 30.0f);
    EXPECT_EQ(p.y, 50.0f);
    EXPECT_NE(f.x, 30.0f);
    // The tail keeps the blended position, not the home, so it has to be written before the pin
    // acts.
    EXPECT_EQ(pinned.Tail().At(0, 0).x, f.x);
    EXPECT_EQ(pinned.Tail().At(0, 0).y, f.y);
    EXPECT_EQ(p.vx, f.vx);
    EXPECT_EQ(p.vy, f.vy);
    // The pin comes too late to influence the blend of the other swimmers in this tick.
    EXPECT_EQ(pinned.Swimmers()[1].x, free.Swimmers()[1].x);
}

TEST(Tick, DrawsTwicePerSwimmerWhateverThePointerAndPin) {
    Swarm swarm;
    swarm.Load("37");
    // Colours take three draws per swimmer at Load, jitter two per tick. A draw skipped for the
    // pinned or dragged swimmer would shift all later values.
    int draws = 3 * 37;
    EXPECT_EQ(swarm.Rnd().State(), StateAfter(draws));
    swarm.Tick(false);
    draws += 2 * 37;
    EXPECT_EQ(swarm.Rnd().State(), StateAfter(draws));
    swarm.Pressed = true;
    swarm.MouseX = 30;
    swarm.MouseY = 50;
    swarm.Tick(true);
    swarm.Tick(true);
    draws += 4 * 37;
    EXPECT_EQ(swarm.Rnd().State(), StateAfter(draws));
}

TEST(Tick, DrawsJitterXBeforeYAndSwimmerOneFirst) {
    Swarm swarm = Place({At(10, 10), At(60, 60)});
    swarm.Noise = 1.0f;
    rivuly::Random reference;
    // Two swimmers have spent six draws on their colours.
    for (int n = 0; n < 6; ++n) reference.Draw();
    swarm.Tick(false);
    for (int i = 0; i < 2; ++i) {
        const Swimmer& s = swarm.Swimmers()[static_cast<std::size_t>(i)];
        // At rest and alone in its corner, a swimmer's new velocity is its jitter.
        EXPECT_EQ(s.vx, static_cast<float>(reference.Draw() - 0.5));
        EXPECT_EQ(s.vy, static_cast<float>(reference.Draw() - 0.5));
    }
}

TEST(Tick, TailsRememberTheLastTenBlendedPositions) {
    Swarm swarm;
    swarm.Load("6");
    swarm.Noise = 2.0f;
    std::vector<std::vector<rivuly::TailPoint>> history;
    // Fourteen steps exceed the tail's ten entries, so the oldest ones get overwritten. Pinning on
    // every third step must not show in the history.
    for (int step = 0; step < 14; ++step) {
        swarm.Tick(step % 3 == 0);
        std::vector<rivuly::TailPoint> heads;
        for (int i = 0; i < 6; ++i) heads.push_back(swarm.Tail().At(0, i));
        history.push_back(heads);
        for (int age = 0; age < rivuly::Tail::kLength; ++age) {
            for (int i = 0; i < 6; ++i) {
                const rivuly::TailPoint& p = swarm.Tail().At(age, i);
                if (age <= step) {
                    // Age 0 is the newest entry: at step 12, age 3 must match what was the head
                    // after step 9.
                    const rivuly::TailPoint& then = history[static_cast<std::size_t>(step - age)][static_cast<std::size_t>(i)];
                    ASSERT_EQ(p.x, then.x) << "step " << step << " age " << age;
                    ASSERT_EQ(p.y, then.y);
                } else {
                    ASSERT_EQ(p.x, 0.0f);
                    ASSERT_EQ(p.y, 0.0f);
                }
            }
        }
    }
}

TEST(Tick, NothingToStepBeforeTheFirstRebuild) {
    Swarm swarm;
    // Without swimmers a tick must do nothing and draw nothing, even when asked to pin swimmer 1.
    swarm.Tick(true);
    EXPECT_EQ(swarm.Count(), 0);
    EXPECT_EQ(swarm.Rnd().State(), rivuly::Random::kStartState);
}

// Covers the floating-point fields of every swimmer and all ages of its tail; one infinity or NaN
// could spread to the others through the blend.
bool AllFinite(const Swarm& swarm) {
    for (std::size_t i = 0; i < swarm.Swimmers().size(); ++i) {
        const Swimmer& s = swarm.Swimmers()[i];
        for (float v : {s.x0, s.y0, s.x, s.y, s.vx, s.vy, s.ox, s.oy, s.wsum})
            if (!std::isfinite(v)) return false;
        for (int age = 0; age < rivuly::Tail::kLength; ++age) {
            const rivuly::TailPoint& p = swarm.Tail().At(age, static_cast<int>(i));
            if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
        }
    }
    return true;
}

struct ExtremeCase {
    float noise;
    std::array<bool, 4> blocked;
    bool pressed;
};

void PrintTo(const ExtremeCase& c, std::ostream* out) {
    *out << "noise " << c.noise << " blocked " << c.blocked[0] << c.blocked[1] << c.blocked[2] << c.blocked[3];
}

class ExtremeNoiseTest : public testing::TestWithParam<ExtremeCase> {};

TEST_P(ExtremeNoiseTest, EveryFieldStaysFinite) {
    Swarm swarm;
    swarm.Load("24");
    swarm.Noise = GetParam().noise;
    swarm.Blocked = GetParam().blocked;
    swarm.Pressed = GetParam().pressed;
    swarm.MouseX = 40;
    swarm.MouseY = 60;
    // Checked after each step, because values carry over: jitter of up to half the noise enters
    // the velocity, then the position, and from there the distances and weights of the next blend.
    for (int step = 0; step < 400; ++step) {
        swarm.Tick(step % 7 == 0);
        ASSERT_TRUE(AllFinite(swarm)) << "step " << step;
    }
}

// A negative noise merely mirrors the jitter, so both signs of FLT_MAX are tried, with walls open
// and blocked.
INSTANTIATE_TEST_SUITE_P(Noise, ExtremeNoiseTest, testing::Values(
    ExtremeCase{FLT_MAX, kOpen, false}, ExtremeCase{-FLT_MAX, kAll, false},
    ExtremeCase{FLT_MAX, {true, false, true, false}, true}, ExtremeCase{1e30f, kOpen, true},
    ExtremeCase{1e19f, kAll, false}, ExtremeCase{-3e5f, kOpen, false}));

TEST(Tick, NoWeightLeftToBlendByKeepsTheOwnMovePosition) {
    // 1e30 apart, the weight 1e-90 rounds away in a single-precision sum.
    Swarm swarm = Place({At(50, 50, 0.5f, 0.25f), At(50, 1e30f, 1, 1)});
    // With a weight sum of 0 the mean would be 0 / 0, so the blend has to be skipped: the position
    // stays where the own move led, 50 + 0.5 and 50 + 0.25, and the velocity becomes 0.
    swarm.Tick(false);
    const Swimmer& s = swarm.Swimmers()[0];
    EXPECT_EQ(s.wsum, 0.0f);
    EXPECT_EQ(s.x, 50.5f);
    EXPECT_EQ(s.y, 50.25f);
    EXPECT_EQ(s.vx, 0.0f);
    EXPECT_EQ(s.vy, 0.0f);
    EXPECT_TRUE(AllFinite(swarm));
}

TEST(Tick, ValuesBeyondSingleRangeSaturate) {
    Swarm swarm = Place({At(FLT_MAX, 50, FLT_MAX, 0), At(50, -FLT_MAX, 0, -FLT_MAX)});
    // Only the top is blocked, so swimmer 1 passes the open right wall. Its sum is near twice
    // FLT_MAX, which would become infinity in single precision unless it is held at the limit.
    swarm.Blocked[rivuly::kTop] = true;
    swarm.Tick(false);
    EXPECT_EQ(swarm.Swimmers()[0].ox, FLT_MAX); // FLT_MAX - 100 + FLT_MAX
    EXPECT_EQ(swarm.Swimmers()[1].oy, FLT_MAX); // reflected at 0, then moved by FLT_MAX
    EXPECT_TRUE(AllFinite(swarm));
}

} // namespace
