#include <gtest/gtest.h>

#include <cmath>

#include "model/swarm.h"

namespace {

using rivuly::Swarm;
using rivuly::Swimmer;

// A swarm of the given swimmers, no jitter, no pointer, walls open.
Swarm Place(std::initializer_list<Swimmer> placed) {
    Swarm swarm;
    EXPECT_EQ(swarm.Rebuild(std::to_string(placed.size())), rivuly::CountReading::kAccepted);
    std::size_t i = 0;
    for (const Swimmer& s : placed) swarm.Swimmers()[i++] = s;
    return swarm;
}

Swimmer At(float x, float y, float vx, float vy) {
    Swimmer s;
    s.x = x; s.y = y; s.vx = vx; s.vy = vy;
    return s;
}

TEST(TickWorkedExamples, TwoSwimmersExchangeVelocitiesOneUlpOff) {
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
}

TEST(TickWorkedExamples, ThreeInARow) {
    Swarm swarm = Place({At(20, 20, 0, 0), At(21, 20, 1, 0), At(22, 20, 0, 1)});
    swarm.Tick(false);
    const Swimmer& mid = swarm.Swimmers()[1];
    EXPECT_EQ(mid.vx, 0.0f);
    EXPECT_EQ(mid.vy, 0x1.c71c8p-1f);
}

} // namespace
