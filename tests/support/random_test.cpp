// The script random generator: load-time state, seeding, save and restore.
#include <gtest/gtest.h>

#include "engine/support/random.h"

TEST(Random, SeedZeroRestartsTheLoadTimeSequence) {
    RndState atLoad;
    InitRandom(0);
    GetRndState(atLoad);
    EXPECT_EQ(atLoad.state[0], 0x26u);
    EXPECT_EQ(atLoad.state[15], 0xB46u);
    EXPECT_EQ(atLoad.index, 0);
    uint32_t first = OvRandom();
    InitRandom(0);
    EXPECT_EQ(OvRandom(), first);
}

TEST(Random, ModuloIgnoresTheSignAndStateRoundTrips) {
    InitRandom(1234);
    RndState saved;
    GetRndState(saved);
    uint32_t a = OvRandom(6);
    SetRndState(saved);
    EXPECT_EQ(OvRandom(-6), a);
    SetRndState(saved);
    uint32_t seq[8];
    for (uint32_t& v : seq)
        v = OvRandom();
    SetRndState(saved);
    for (uint32_t v : seq)
        EXPECT_EQ(OvRandom(), v);
    EXPECT_EQ(saved.seed, 1234u);
}

TEST(Random, UnitDrawStaysBelowOne) {
    InitRandom(7);
    for (int i = 0; i < 1000; ++i) {
        double d = fOvRandom(1.0);
        EXPECT_GE(d, 0.0);
        EXPECT_LT(d, 1.0);
    }
    EXPECT_LT((double)0xFFFFFFFFu * 2.3283064365386963e-10, 1.0);
}
