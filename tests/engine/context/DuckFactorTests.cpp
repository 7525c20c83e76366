/*
 * Holds a DuckFactor at constant levels by calling update with a sample count per call, then reads
 * get. One case checks the settled value against the level; the other checks that one time
 * constant leaves 1/e of a step, whatever the block length.
 */
#include "engine/context/DuckFactor.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace hoopvane;

namespace
{
constexpr double rate = 48000.0;

void hold (DuckFactor& duck, double level, int numSamples, int blockSize)
{
    // The loop rounds up to whole blocks. A 20 ms step is 960 samples, which is exactly 15 blocks
    // of 64, or one block of 960.
    for (int done = 0; done < numSamples; done += blockSize)
        duck.update (level, blockSize);
}

TEST (DuckFactor, FallsFromOneToZeroBetweenThreeAndSixHundredths)
{
    struct Case
    {
        double level, expected;
    };
    // 0.045 lies halfway between 0.03 and 0.06 and expects 0.5, so the fall between those two
    // levels is linear.
    for (const auto c : { Case { 0.0, 1.0 }, Case { 0.03, 1.0 }, Case { 0.045, 0.5 }, Case { 0.06, 0.0 }, Case { 0.8, 0.0 } })
    {
        DuckFactor duck;
        duck.prepare (rate);
        hold (duck, c.level, (int) rate, 64);
        EXPECT_NEAR (duck.get(), c.expected, 1.0e-9) << "level " << c.level;
    }
}

struct SpeedCase
{
    const char* name;
    double fromLevel, toLevel;
    double seconds; // one time constant of the direction
    double expected; // after one time constant
    int blockSize;
};

class DuckFactorSpeed : public ::testing::TestWithParam<SpeedCase>
{
};

TEST_P (DuckFactorSpeed, OneTimeConstantWhateverTheBlockLength)
{
    const auto& c = GetParam();
    DuckFactor duck;
    duck.prepare (rate);
    hold (duck, c.fromLevel, (int) rate, 64);
    hold (duck, c.toLevel, (int) std::lround (c.seconds * rate), c.blockSize);
    EXPECT_NEAR (duck.get(), c.expected, 1.0e-9);
}

// After one time constant, e^-1 ≈ 0.368 of a step remains.
const double fallen = std::exp (-1.0), risen = 1.0 - std::exp (-1.0);

// clang-format off
INSTANTIATE_TEST_SUITE_P (Directions, DuckFactorSpeed, ::testing::Values (
    SpeedCase { "FallsIn20msPerSample",  0.0, 1.0, 0.02,  fallen, 1 },
    SpeedCase { "FallsIn20msBlocksOf64", 0.0, 1.0, 0.02,  fallen, 64 },
    SpeedCase { "FallsIn20msOneBlock",   0.0, 1.0, 0.02,  fallen, 960 },
    SpeedCase { "RisesIn1msPerSample",   1.0, 0.0, 0.001, risen,  1 },
    SpeedCase { "RisesIn1msBlocksOf16",  1.0, 0.0, 0.001, risen,  16 },
    SpeedCase { "RisesIn1msOneBlock",    1.0, 0.0, 0.001, risen,  48 }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });
// clang-format on
} // namespace
