// The fast pairwise pass against the plain loop, bit for bit: on every
// instruction set the program dispatches to, on one thread and on many, on
// random states full of the cases where roundings bite.
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <random>
#include <span>
#include <string>
#include <vector>

#include <time.h>
#include <unistd.h>

#include <tbb/info.h>
#include <tbb/task_arena.h>

#include "hwy/targets.h"
#include "hwy/tests/hwy_gtest.h"
#include "model/blend_sums.h"
#include "model/numbers.h"
#include "model/swarm.h"

namespace {

using rivuly::BlendThreads;
using rivuly::Swimmer;

Swimmer At(float x, float y, float vx, float vy) {
    Swimmer s;
    s.ox = s.x = x;
    s.oy = s.y = y;
    s.vx = vx;
    s.vy = vy;
    return s;
}

// A state as the pass finds it, mixing ordinary swimmers with coincident
// ones, pairs just under and just over distance 1, swimmers very far apart,
// huge, tiny and signed-zero velocities, and huge positions whose sums
// overflow the single range.
std::vector<Swimmer> NastyState(int count, std::uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::uniform_int_distribution<int> kind(0, 9);
    const auto sign = [&] { return unit(rng) < 0.5f ? -1.0f : 1.0f; };
    std::vector<Swimmer> swimmers;
    for (int i = 0; i < count; ++i) {
        Swimmer s = At(100 * unit(rng), 100 * unit(rng), unit(rng) - 0.5f, unit(rng) - 0.5f);
        const Swimmer* earlier = i > 0 ? &swimmers[std::uniform_int_distribution<int>(0, i - 1)(rng)] : nullptr;
        switch (kind(rng)) {
        case 0: // on top of an earlier swimmer
            if (earlier) s = At(earlier->ox, earlier->oy, s.vx, s.vy);
            break;
        case 1: { // just under or just over 1 from an earlier swimmer
            if (!earlier) break;
            const float step = unit(rng) < 0.5f ? std::nextafter(1.0f, 0.0f) : std::nextafter(1.0f, 2.0f);
            s = unit(rng) < 0.5f ? At(earlier->ox + sign() * step, earlier->oy, s.vx, s.vy)
                                 : At(earlier->ox, earlier->oy + sign() * step, s.vx, s.vy);
            break;
        }
        case 2: // very far away: distances up to beyond the single range
            s.ox = s.x = sign() * std::ldexp(unit(rng) + 0.5f, 60 + static_cast<int>(unit(rng) * 67));
            s.oy = s.y = sign() * std::ldexp(unit(rng) + 0.5f, static_cast<int>(unit(rng) * 127));
            break;
        case 3: // huge velocities
            s.vx = sign() * std::ldexp(unit(rng) + 0.5f, 100 + static_cast<int>(unit(rng) * 28));
            s.vy = unit(rng) < 0.5f ? sign() * FLT_MAX : s.vy;
            break;
        case 4: // tiny velocities, subnormals and zeros of both signs
            s.vx = sign() * std::ldexp(unit(rng) + 0.5f, -149 + static_cast<int>(unit(rng) * 30));
            s.vy = sign() * 0.0f;
            break;
        case 5: // at the top of the range, where sums saturate
            s.ox = s.x = sign() * FLT_MAX;
            s.vx = sign() * FLT_MAX;
            break;
        case 6: // a sum that starts at -0
            s.ox = s.x = -0.0f;
            s.vx = sign() * 0.0f;
            break;
        default:
            break;
        }
        swimmers.push_back(s);
    }
    return swimmers;
}

// A state whose sums stay in the normal single range, as in a tick, but
// full of the cases where that rounding bites: sums exactly halfway between
// two singles, sums that cross powers of two both ways, positions at +0, at
// powers of two, at the smallest start allowed and negative, velocities from
// the smallest allowed up to large, swimmers closer than 1 (weight 1).
std::vector<Swimmer> TameState(int count, std::uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::uniform_int_distribution<int> kind(0, 7);
    std::uniform_int_distribution<int> exponent(-20, 6);
    const auto sign = [&] { return unit(rng) < 0.5f ? -1.0f : 1.0f; };
    std::vector<Swimmer> swimmers;
    for (int i = 0; i < count; ++i) {
        Swimmer s = At(100 * unit(rng), 100 * unit(rng), unit(rng) - 0.5f, unit(rng) - 0.5f);
        const Swimmer* earlier = i > 0 ? &swimmers[std::uniform_int_distribution<int>(0, i - 1)(rng)] : nullptr;
        switch (kind(rng)) {
        case 0: { // at a power of two, close to an earlier swimmer, moving by an odd number of half units in the
                  // last place: with weight 1 the sum lands halfway between two singles
            const int e = exponent(rng);
            const float at = std::ldexp(1.0f, e);
            s = At(at, earlier && unit(rng) < 0.5f ? earlier->oy : at, 0, 0);
            s.vx = sign() * std::ldexp(static_cast<float>(1 + 2 * (rng() % 4)), e - 24);
            s.vy = sign() * std::ldexp(static_cast<float>(1 + 2 * (rng() % 4)), e - 25);
            break;
        }
        case 1: // on top of or just beside an earlier swimmer
            if (earlier) s = At(earlier->ox + 0.5f * unit(rng), earlier->oy, s.vx, s.vy);
            break;
        case 2: // at +0 or at the smallest start allowed
            s.ox = s.x = unit(rng) < 0.5f ? 0.0f : 0x1p-103f;
            s.oy = s.y = unit(rng) < 0.5f ? 0.0f : -0x1p-103f;
            break;
        case 3: // negative positions
            s.ox = s.x = -s.ox;
            break;
        case 4: // slow: down to about the smallest velocity allowed
            s.vx = sign() * std::ldexp(unit(rng) + 0.5f, -46 + static_cast<int>(unit(rng) * 20));
            s.vy = 0.0f;
            break;
        case 5: // fast: sums cross powers of two
            s.vx = sign() * std::ldexp(unit(rng) + 0.5f, 10 + static_cast<int>(unit(rng) * 20));
            s.vy = sign() * std::ldexp(1.0f, static_cast<int>(unit(rng) * 8));
            break;
        case 6: // exact zeros of both signs in the velocity
            s.vx = sign() * 0.0f;
            break;
        default:
            break;
        }
        swimmers.push_back(s);
    }
    return swimmers;
}

bool Tame(const std::vector<Swimmer>& swimmers) {
    rivuly::BlendScratch scratch;
    return scratch.Fill(swimmers).kind.tame;
}

std::uint32_t Bits(float v) { return std::bit_cast<std::uint32_t>(v); }

// The index of the first swimmer whose sums differ in any bit, or -1.
::testing::AssertionResult SameSums(std::span<const Swimmer> got, std::span<const Swimmer> want) {
    for (std::size_t i = 0; i < want.size(); ++i) {
        if (Bits(got[i].x) != Bits(want[i].x) || Bits(got[i].y) != Bits(want[i].y) ||
            Bits(got[i].wsum) != Bits(want[i].wsum)) {
            return ::testing::AssertionFailure()
                   << "swimmer " << i << " of " << want.size() << ": got " << got[i].x << ", " << got[i].y << ", "
                   << got[i].wsum << " want " << want[i].x << ", " << want[i].y << ", " << want[i].wsum;
        }
    }
    return ::testing::AssertionSuccess();
}

std::vector<Swimmer> Plain(std::vector<Swimmer> swimmers) {
    rivuly::BlendSumsPlain(swimmers);
    return swimmers;
}

std::vector<Swimmer> Fast(std::vector<Swimmer> swimmers, BlendThreads threads) {
    rivuly::BlendScratch scratch;
    rivuly::BlendSums(swimmers, scratch, threads);
    return swimmers;
}

// Runs every test once per instruction set that this machine has and that
// the program was built for.
class BlendOnEveryTarget : public hwy::TestWithParamTarget {};
HWY_TARGET_INSTANTIATE_TEST_SUITE_P(BlendOnEveryTarget);

TEST_P(BlendOnEveryTarget, RunsOnTheTargetUnderTest) { EXPECT_EQ(rivuly::BlendTarget(), GetParam()); }

TEST_P(BlendOnEveryTarget, SmallCountsGiveThePlainBits) {
    // Past 64 the swimmers fill one block and start the next, whose last
    // vector holds one to four of them.
    for (int count = 2; count <= 72; ++count) {
        for (std::uint32_t seed = 1; seed <= 8; ++seed) {
            const std::vector<Swimmer> state = NastyState(count, seed * 1000 + static_cast<std::uint32_t>(count));
            EXPECT_TRUE(SameSums(Fast(state, BlendThreads::kOne), Plain(state)))
                << "count " << count << " seed " << seed;
        }
    }
}

TEST_P(BlendOnEveryTarget, LargeCountsGiveThePlainBitsOnOneThreadAndOnMany) {
    // Below and above the counts where the pass changes its split.
    for (const int count : {100, 255, 256, 1000, 2047, 2048, 4099, 8200}) {
        const std::vector<Swimmer> state = NastyState(count, static_cast<std::uint32_t>(count));
        const std::vector<Swimmer> want = Plain(state);
        EXPECT_TRUE(SameSums(Fast(state, BlendThreads::kOne), want)) << "one thread, count " << count;
        EXPECT_TRUE(SameSums(Fast(state, BlendThreads::kAll), want)) << "all threads, count " << count;
    }
}

TEST_P(BlendOnEveryTarget, TameStatesGiveThePlainBits) {
    for (int count = 2; count <= 40; ++count) {
        for (std::uint32_t seed = 1; seed <= 8; ++seed) {
            const std::vector<Swimmer> state = TameState(count, seed * 1000 + static_cast<std::uint32_t>(count));
            ASSERT_TRUE(Tame(state)) << "count " << count << " seed " << seed;
            EXPECT_TRUE(SameSums(Fast(state, BlendThreads::kOne), Plain(state)))
                << "count " << count << " seed " << seed;
        }
    }
    for (const int count : {100, 255, 256, 1000, 2047, 2048, 4099}) {
        const std::vector<Swimmer> state = TameState(count, static_cast<std::uint32_t>(count));
        ASSERT_TRUE(Tame(state)) << "count " << count;
        const std::vector<Swimmer> want = Plain(state);
        EXPECT_TRUE(SameSums(Fast(state, BlendThreads::kOne), want)) << "one thread, count " << count;
        EXPECT_TRUE(SameSums(Fast(state, BlendThreads::kAll), want)) << "all threads, count " << count;
    }
}

// Tile by tile over threads in squares of several blocks a side, as large
// swarms run: spans that end inside a block, on a block's end, and spans
// wider than half the swarm.
TEST_P(BlendOnEveryTarget, TilesOverThreadsGiveThePlainBitsInSquaresOfEverySpan) {
    struct Case {
        int count;
        std::size_t span;
    };
    for (const Case c : {Case{130, 2}, Case{2048, 2}, Case{2100, 3}, Case{3072, 4}, Case{4099, 2}, Case{4099, 5},
                         Case{4099, 40}}) {
        for (const bool tame : {false, true}) {
            const auto seed = static_cast<std::uint32_t>(c.count * 3) + static_cast<std::uint32_t>(c.span);
            std::vector<Swimmer> state = tame ? TameState(c.count, seed) : NastyState(c.count, seed);
            const std::vector<Swimmer> want = Plain(state);
            rivuly::BlendScratch scratch;
            rivuly::BlendSumsTiled(state, scratch, c.span);
            EXPECT_TRUE(SameSums(state, want)) << "count " << c.count << " span " << c.span << " tame " << tame;
        }
    }
}

// Tile by tile over threads on one worker and on several: with this many
// blocks a run gets more than kRunAhead steps ahead of the lowest unfinished
// step (on one worker always, from row block 18 on), and hands its next
// square to the queue of ready squares, which the tasks then take most
// urgent first; in spans of one block and wider.
TEST_P(BlendOnEveryTarget, TilesOverThreadsGiveThePlainBitsOnEveryWorkerCount) {
    struct Case {
        int count;
        std::size_t span;
    };
    const int cores = tbb::info::default_concurrency();
    for (const Case c : {Case{5000, 1}, Case{5000, 2}, Case{8200, 3}}) {
        for (const bool tame : {false, true}) {
            const auto seed = static_cast<std::uint32_t>(c.count * 7) + static_cast<std::uint32_t>(c.span);
            const std::vector<Swimmer> state = tame ? TameState(c.count, seed) : NastyState(c.count, seed);
            ASSERT_EQ(Tame(state), tame) << "count " << c.count;
            const std::vector<Swimmer> want = Plain(state);
            for (const int workers : {1, 2, 3, cores}) {
                std::vector<Swimmer> tiled = state;
                tbb::task_arena(workers).execute([&] {
                    rivuly::BlendScratch scratch;
                    rivuly::BlendSumsTiled(tiled, scratch, c.span);
                });
                EXPECT_TRUE(SameSums(tiled, want))
                    << "count " << c.count << " span " << c.span << " tame " << tame << " workers " << workers;
            }
        }
    }
}

// Counts on each side of the edges of a square of two and four lanes, of
// the step of four columns, of the split over threads, and of a block and
// a tile of the pass over threads (4,095 and 4,097 leave the last block one
// short of full and one past it): on one thread, on many as BlendSums splits
// them, and tile by tile over threads whatever the count.
TEST_P(BlendOnEveryTarget, CountsAroundEverySquareBlockAndTileEdgeGiveThePlainBits) {
    for (const int count : {2, 3, 4, 5, 7, 8, 9, 255, 256, 257, 4095, 4097}) {
        for (const bool tame : {false, true}) {
            const auto seed = static_cast<std::uint32_t>(count) * 11 + (tame ? 1 : 0);
            const std::vector<Swimmer> state = tame ? TameState(count, seed) : NastyState(count, seed);
            ASSERT_EQ(Tame(state), tame) << "count " << count;
            const std::vector<Swimmer> want = Plain(state);
            EXPECT_TRUE(SameSums(Fast(state, BlendThreads::kOne), want)) << "one thread, count " << count;
            EXPECT_TRUE(SameSums(Fast(state, BlendThreads::kAll), want)) << "all threads, count " << count;
            std::vector<Swimmer> tiled = state;
            rivuly::BlendScratch scratch;
            rivuly::BlendSumsTiled(tiled, scratch, 1);
            EXPECT_TRUE(SameSums(tiled, want)) << "tile by tile, count " << count << " tame " << tame;
        }
    }
}

TEST(BlendTileSpan, OneBlockUntilTwiceTheLeastSpansThenAsManyBlocksAsKeepThem) {
    constexpr std::size_t kAtLeast = rivuly::kBlendSpansAtLeast;
    EXPECT_EQ(rivuly::BlendTileSpan(rivuly::kTiledBlendFrom), 1u);
    EXPECT_EQ(rivuly::BlendTileSpan(10000), 1u);
    EXPECT_EQ(rivuly::BlendTileSpan((2 * kAtLeast - 1) * rivuly::kBlendBlock), 1u);
    EXPECT_EQ(rivuly::BlendTileSpan((2 * kAtLeast - 1) * rivuly::kBlendBlock + 1), 2u);
    EXPECT_EQ(rivuly::BlendTileSpan(2 * kAtLeast * rivuly::kBlendBlock), 2u);
    EXPECT_EQ(rivuly::BlendTileSpan(32767), 512u / kAtLeast);
}

// Swarms neither tame nor far apart take the plain conversions in every way
// through the pass: one swimmer with a velocity beyond the tame bound is
// enough, the rest as in TameState.
TEST_P(BlendOnEveryTarget, UntameStatesWithinTheSingleRangeGiveThePlainBits) {
    for (const int count : {5, 9, 37, 64, 67, 130, 2100}) {
        std::vector<Swimmer> state = TameState(count, static_cast<std::uint32_t>(count) * 7);
        state[static_cast<std::size_t>(count) / 2].vx = 0x1p99f;
        rivuly::BlendScratch scratch;
        const rivuly::BlendColumns columns = scratch.Fill(state);
        ASSERT_FALSE(columns.kind.tame) << "count " << count;
        ASSERT_FALSE(columns.kind.far) << "count " << count;
        const std::vector<Swimmer> want = Plain(state);
        EXPECT_TRUE(SameSums(Fast(state, BlendThreads::kOne), want)) << "one thread, count " << count;
        EXPECT_TRUE(SameSums(Fast(state, BlendThreads::kAll), want)) << "all threads, count " << count;
    }
}

// The copy of the fields over threads, in parts, against the copy on the
// calling thread: the same arrays and the same class, on both sides of a
// part's edge, with the most parts, and with both zeros at the box's ends.
TEST(BlendScratchFill, OverThreadsGivesTheSameFieldsAndClass) {
    const auto fields = [](const rivuly::BlendColumns& c) {
        std::vector<std::uint64_t> bits;
        for (const double* array : std::initializer_list<const double*>{c.ox, c.oy, c.vx, c.vy, c.x, c.y, c.wsum,
                                                                         c.sx, c.sy, c.swsum}) {
            for (std::size_t i = 0; i < c.count; ++i) bits.push_back(std::bit_cast<std::uint64_t>(array[i]));
        }
        return bits;
    };
    for (const int count : {256, 1024, 1025, 5000, 32767}) {
        for (const int kind : {0, 1, 2}) {
            const auto seed = static_cast<std::uint32_t>(count * 3 + kind);
            std::vector<Swimmer> state = kind == 1 ? TameState(count, seed) : NastyState(count, seed);
            if (kind == 2) {
                for (std::size_t i = 0; i < state.size(); ++i) {
                    state[i] = At(i % 2 == 0 ? 0.0f : -0.0f, i % 3 == 0 ? -0.0f : 0.0f, 0.1f, 0.1f);
                }
                state[state.size() / 2] = At(3, 4, 0.2f, 0.1f);
            }
            rivuly::BlendScratch one, parts;
            const rivuly::BlendColumns a = one.Fill(state), b = parts.Fill(state, true);
            EXPECT_EQ(fields(a), fields(b)) << "count " << count << " kind " << kind;
            EXPECT_EQ(a.kind.finite, b.kind.finite) << "count " << count << " kind " << kind;
            EXPECT_EQ(a.kind.far, b.kind.far) << "count " << count << " kind " << kind;
            EXPECT_EQ(a.kind.tame, b.kind.tame) << "count " << count << " kind " << kind;
            const rivuly::BlendClass classified = rivuly::ClassifyForBlend(state);
            EXPECT_EQ(b.kind.far, classified.far) << "count " << count << " kind " << kind;
            EXPECT_EQ(b.kind.tame, classified.tame) << "count " << count << " kind " << kind;
        }
    }
}

// The bounds of the tame test, each side of each: a state is tame or not as
// the row says, and gives the plain loop's bits either way.
TEST_P(BlendOnEveryTarget, TameTestHoldsItsBoundsAndEitherSideGivesThePlainBits) {
    struct Case {
        const char* what;
        Swimmer changed; // swimmer 3 of four ordinary ones
        bool tame;
    };
    const Case cases[] = {
        {"ordinary", At(40, 60, 0.1f, -0.2f), true},
        {"a position at +0", At(0.0f, 0.0f, 0.1f, 0.1f), true},
        {"a position at -0", At(-0.0f, 5, 0.1f, 0.1f), false},
        {"a position at 2^-103", At(0x1p-103f, 5, 0.1f, 0.1f), true},
        {"a position just below 2^-103", At(std::nextafter(0x1p-103f, 0.0f), 5, 0.1f, 0.1f), false},
        {"a velocity of 2^-40", At(40, 60, 0x1p-40f, 0.1f), true},
        {"a velocity of 2^-60", At(40, 60, 0x1p-60f, 0.1f), false},
        {"a subnormal velocity", At(40, 60, 0x1p-140f, 0.1f), false},
        {"2^19 away", At(0x1p19f, 60, 0.1f, 0.1f), true},
        {"2^21 away", At(0x1p21f, 60, 0.1f, 0.1f), false},
        {"a velocity of 2^80", At(40, 60, 0x1p80f, 0.1f), true},
        {"a velocity of 2^99", At(40, 60, 0x1p99f, 0.1f), false},
        {"beyond the largest single away", At(FLT_MAX, -FLT_MAX, 0.1f, 0.1f), false},
    };
    for (const Case& c : cases) {
        std::vector<Swimmer> state = {At(10, 10, 0.5f, 0.25f), At(10.5f, 10, -1, 0.125f), At(90, 95, 0, 1), c.changed};
        EXPECT_EQ(Tame(state), c.tame) << c.what;
        EXPECT_TRUE(SameSums(Fast(state, BlendThreads::kOne), Plain(state))) << c.what;
    }
    // A wsum that starts at -0 is no start for a tame pass either.
    std::vector<Swimmer> state = {At(10, 10, 0.5f, 0.25f), At(10.5f, 10, -1, 0.125f)};
    state[1].wsum = -0.0f;
    EXPECT_FALSE(Tame(state));
    EXPECT_TRUE(SameSums(Fast(state, BlendThreads::kOne), Plain(state)));
}

TEST_P(BlendOnEveryTarget, OrdinaryStatesFromARealRunGiveThePlainBits) {
    rivuly::Swarm swarm;
    ASSERT_EQ(swarm.Load("3000"), rivuly::CountReading::kAccepted);
    for (int t = 0; t < 20; ++t) swarm.Tick(false);
    std::vector<Swimmer> state(swarm.Swimmers().begin(), swarm.Swimmers().end());
    for (Swimmer& s : state) {
        s.ox = s.x;
        s.oy = s.y;
        s.wsum = 0;
    }
    EXPECT_TRUE(Tame(state));
    const std::vector<Swimmer> want = Plain(state);
    EXPECT_TRUE(SameSums(Fast(state, BlendThreads::kOne), want));
    EXPECT_TRUE(SameSums(Fast(state, BlendThreads::kAll), want));
}

TEST_P(BlendOnEveryTarget, SumThatOverflowsAndComesBackIsSaturatedOnTheWay) {
    // Swimmer 1's x saturates at the largest single after swimmer 2's term and
    // comes back to 0 with swimmer 3's; an unsaturated sum would stay infinite.
    // Swimmer 3's x saturates and stays there.
    const std::vector<Swimmer> state = {At(FLT_MAX, 0, 0, 0), At(FLT_MAX, 0, FLT_MAX, 0), At(FLT_MAX, 0, -FLT_MAX, 0)};
    const std::vector<Swimmer> want = Plain(state);
    ASSERT_EQ(want[0].x, 0.0f);
    ASSERT_EQ(want[2].x, FLT_MAX);
    EXPECT_TRUE(SameSums(Fast(state, BlendThreads::kOne), want));
}

TEST_P(BlendOnEveryTarget, SelfIsLeftOutNotAddedAsZero) {
    // Every sum starts at -0 and only zero terms come in: -0 + +0 would be +0.
    std::vector<Swimmer> state;
    for (int i = 0; i < 20; ++i) state.push_back(At(-0.0f, -0.0f, -0.0f, -0.0f));
    const std::vector<Swimmer> got = Fast(state, BlendThreads::kOne);
    for (const Swimmer& s : got) {
        EXPECT_TRUE(std::signbit(s.x));
        EXPECT_EQ(s.wsum, 19.0f);
    }
    EXPECT_TRUE(SameSums(got, Plain(state)));
}

TEST_P(BlendOnEveryTarget, FarApartSwimmersStillWeighSomething) {
    // Beyond the single range the distance saturates at the largest single;
    // its weight is tiny but not zero, and the sign of a zero sum shows it.
    const std::vector<Swimmer> state = {At(-FLT_MAX, 0, 0, 0), At(FLT_MAX, 0, -1, 1)};
    const std::vector<Swimmer> want = Plain(state);
    EXPECT_TRUE(SameSums(Fast(state, BlendThreads::kOne), want));
    EXPECT_EQ(Bits(want[0].y), Bits(0.0f));
}

// The tame rounding against the conversion at every exponent of the normal
// single range, both signs: singles with even and odd last bits, the exact
// ties between them, one double unit either side of each, and the ties and
// near-ties below the next power of two, which carry into the next binade.
TEST_P(BlendOnEveryTarget, TameRoundingGivesTheConversionsBits) {
    std::vector<double> in = {0.0};
    for (int e = -126; e <= 127; ++e) {
        for (const double sign : {1.0, -1.0}) {
            // Last bits even and odd, low and high in the binade, and the
            // largest: its tie rounds up to the next power of two.
            for (const std::uint32_t mantissa : {0u, 1u, 2u, 3u, 0x2AAAAAu, 0x555555u, 0x7FFFFEu, 0x7FFFFFu}) {
                const double single = sign * std::ldexp(1.0 + std::ldexp(static_cast<double>(mantissa), -23), e);
                const double tie = single + sign * std::ldexp(1.0, e - 24);
                for (const double v : {single, tie}) {
                    in.push_back(v);
                    in.push_back(std::nextafter(v, 0.0));
                    in.push_back(std::nextafter(v, sign * HUGE_VAL));
                }
            }
        }
    }
    std::vector<double> got(in.size());
    rivuly::BlendRoundTame(in, got);
    int checked = 0;
    for (std::size_t i = 0; i < in.size(); ++i) {
        const volatile double v = in[i];
        const float want = static_cast<float>(v);
        if (!std::isfinite(want)) continue; // beyond the largest single, no tame sum goes
        ++checked;
        ASSERT_EQ(std::bit_cast<std::uint64_t>(got[i]), std::bit_cast<std::uint64_t>(static_cast<double>(want)))
            << std::hexfloat << in[i] << " gave " << got[i] << ", the conversion " << want;
    }
    EXPECT_GT(checked, 254 * 2 * 8 * 6 - 8);
}

// A double converted to single without Store's saturation gives the same
// single except where it comes out infinite: that is what lets the fast pass
// skip the saturation of its sums and redo only the rows that end infinite.
TEST(StoreSaturation, PlainConversionAgreesUnlessItOverflows) {
    const double top = FLT_MAX;
    const double halfUlp = std::ldexp(1.0, 127 - 24);
    for (const double v : {0.0, -0.0, 1.0, 1e-50, -1e-46, 1e38, top, std::nextafter(top, 0.0), top + halfUlp / 2,
                           std::nextafter(top + halfUlp, 0.0), top + halfUlp, 2 * top, 1e300}) {
        for (const double s : {v, -v}) {
            const volatile double in = s;
            const float plain = static_cast<float>(in);
            if (std::isfinite(plain)) {
                EXPECT_EQ(Bits(plain), Bits(rivuly::Store(s))) << s;
            } else {
                EXPECT_EQ(rivuly::Store(s), std::copysign(FLT_MAX, s)) << s;
            }
        }
    }
}

// CPU time of the whole process, every thread included.
double ProcessSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

TEST(BlendThreads, WorkersUseNoCpuBetweenTicks) {
    rivuly::Swarm swarm;
    ASSERT_EQ(swarm.Load("4096"), rivuly::CountReading::kAccepted);
    for (int t = 0; t < 3; ++t) swarm.Tick(false);
    // Workers may spin for a moment after a tick before they park.
    usleep(100'000);
    const double before = ProcessSeconds();
    usleep(500'000);
    const double idle = ProcessSeconds() - before;
    EXPECT_LT(idle, 0.025) << "CPU seconds used by a swarm at rest for half a second";
}

} // namespace
