/*
 * Drives a ContextProcessor at 48 kHz in 64-sample blocks through ContextDriver and checks where
 * its readings settle. Each block, the driver calls beginBlock with the on switch, the pressure
 * and refDb. It then calls process for each own sample and processSideChain for each side-chain
 * sample, and records the readings after the block. Signals are functions of a running sample
 * clock, so two drivers given the same Feed see identical samples; the side-chain and reset cases
 * rely on this to compare runs block for block. Expected values come from each mode's threshold
 * and from lawTarget.
 */
#include "engine/context/ContextProcessor.h"
#include "engine/dsp/Units.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <optional>
#include <vector>

using namespace hoopvane;

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 64;
// The reference each block is given; every mode's threshold is measured down from it.
constexpr double refDb = ContextProcessor::defaultRefDb;

/** A signal by sample index, so separate runs can be fed exactly the same samples. */
using Signal = std::function<double (int)>;

Signal silence()
{
    return [] (int)
    {
        return 0.0;
    };
}

Signal sine (double amplitude, double frequencyHz)
{
    return [=] (int n)
    {
        return amplitude * std::sin (2.0 * std::numbers::pi * frequencyHz * n / rate);
    };
}

// The threshold sits contextThresholdDistanceDb below refDb; the kit cases give their pressure in
// dB relative to this point.
double thresholdDb (DrumMode mode) { return refDb - ModeTable::forMode (mode).contextThresholdDistanceDb; }

/** The reduction the context stage aims for at a level, worked out in dB as the law reads. */
double lawTarget (DrumMode mode, double level)
{
    // Flooring at 1e-20 keeps gainToDb away from zero. A silent level reads as 20·log10(1e-20) =
    // -400 dB, far under any threshold, so its target is 0.
    const double over = gainToDb (std::max (1.0e-20, level + 1.0e-20)) - thresholdDb (mode);
    // Three quarters of the excess, negated and clipped at the mode's range. For example, 4 dB
    // over gives -3 dB unless the range is smaller.
    return over > 0.0 ? std::max (-ModeTable::forMode (mode).contextRangeDb, -over * 0.75) : 0.0;
}

struct Feed
{
    double pressure = 0.0;
    Signal own = silence();
    // An empty optional means processSideChain is never called. This differs from a connected side
    // chain that carries zeros, as the SnareSilent case does.
    std::optional<Signal> sideChain; // none: no side chain connected
    bool contextOn = true;
    bool hitInProgress = false;
};

struct Readings
{
    double ctx, o, meter, slowLow, slowHigh;
    // Defaulted equality compares every double exactly, so the reset case demands bit-identical
    // readings.
    bool operator== (const Readings&) const = default;
};

Readings read (const ContextProcessor& c)
{
    return { c.getContextOffsetDb(), c.getReductionDb(), c.getMeterDb(), c.getSlowLowLevel(), c.getSlowHighLevel() };
}

/** Drives one processor block by block, as the engine does. */
class ContextDriver
{
public:
    explicit ContextDriver (DrumMode mode)
    {
        context.setMode (mode);
        context.prepare (rate);
    }

    /** Runs whole blocks for about `seconds`; returns the readings after each block. */
    std::vector<Readings> run (double seconds, const Feed& feed)
    {
        std::vector<Readings> blocks;
        // Integer division drops any partial block: 4 s gives 192000 / 64 = 3000 blocks.
        const int numBlocks = (int) (seconds * rate) / blockSize;
        for (int b = 0; b < numBlocks; ++b)
        {
            // Settings are read once per block, so a change made to the Feed or the mode between
            // runs takes effect at the next block boundary.
            context.beginBlock (feed.contextOn, feed.pressure, refDb);
            // The clock carries over between run calls, so a second run continues the signal
            // rather than restarting it.
            for (int i = 0; i < blockSize; ++i, ++clock)
            {
                // The own sample goes in before the side-chain sample of the same clock tick.
                context.process (feed.own (clock), feed.hitInProgress);
                if (feed.sideChain)
                    context.processSideChain ((*feed.sideChain) (clock));
            }
            blocks.push_back (read (context));
        }
        return blocks;
    }

    ContextProcessor context;
    int clock = 0;
};

//==============================================================================
struct KitCase
{
    const char* name;
    DrumMode mode;
    bool contextOn;
    // The pressure is dbToGain of the threshold plus this many dB.
    double pressureOverThresholdDb;
    // These are the settled values of getReductionDb and getContextOffsetDb. For example, tom at 4
    // dB over expects -3 dB, three quarters of the excess, and a ctx of 3 dB.
    double expectedReductionDb, expectedCtxDb;
};

class ContextKitLoudness : public ::testing::TestWithParam<KitCase>
{
};

TEST_P (ContextKitLoudness, SettlesOnTheOffsetTheKitLeaves)
{
    const auto& c = GetParam();
    ContextDriver driver (c.mode);
    Feed feed;
    feed.contextOn = c.contextOn;
    feed.pressure = dbToGain (thresholdDb (c.mode) + c.pressureOverThresholdDb);
    // 4 s, or 3000 blocks, is taken as enough to settle within 0.01 dB.
    driver.run (4.0, feed);

    const auto r = read (driver.context);
    EXPECT_NEAR (r.o, c.expectedReductionDb, 0.01);
    EXPECT_NEAR (r.ctx, c.expectedCtxDb, 0.01);
    // The meter is checked in the context-off rows too.
    EXPECT_NEAR (r.meter, c.expectedReductionDb, 0.01) << "the meter follows o whether or not CONTEXT is on";
}

// Pressure in dB over the mode's threshold; o and ctx as they settle, in dB.
// clang-format off
INSTANTIATE_TEST_SUITE_P (Modes, ContextKitLoudness, ::testing::Values (
    KitCase { "KickLoudKit",           DrumMode::kick,  true,  30.0,  0.0,   0.0 },
    KitCase { "KickQuietKit",          DrumMode::kick,  true,  -40.0, 0.0,   0.0 },
    KitCase { "TomQuietKit",           DrumMode::tom,   true,  -40.0, 0.0,   6.0 },
    KitCase { "TomLoudKit",            DrumMode::tom,   true,  30.0,  -20.0, 0.0 },
    KitCase { "TomKitFourDbOver",      DrumMode::tom,   true,  4.0,   -3.0,  3.0 },
    KitCase { "TomContextOffQuietKit", DrumMode::tom,   false, -40.0, 0.0,   0.0 },
    KitCase { "TomContextOffLoudKit",  DrumMode::tom,   false, 30.0,  -20.0, 0.0 },
    KitCase { "SnareIgnoresPressure",  DrumMode::snare, true,  30.0,  0.0,   5.0 }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });
// clang-format on

//==============================================================================
// Once the states stop moving, steps towards the same target are skipped; a change of the
// settings that leaves the target alone must still move them.
struct SettledChangeCase
{
    const char* name;
    void (*change) (ContextDriver&, Feed&);
    double expectedCtxDb;
};

class ContextSettled : public ::testing::TestWithParam<SettledChangeCase>
{
};

TEST_P (ContextSettled, FollowsAChangeOfSettingsThatKeepsTheTarget)
{
    const auto& c = GetParam();
    ContextDriver driver (DrumMode::tom);
    Feed feed;
    feed.pressure = dbToGain (thresholdDb (DrumMode::tom) - 40.0);
    driver.run (12.0, feed); // long enough for ctx to stop moving
    // The 1e-9 tolerance confirms ctx has truly settled, so the change below exercises the settled
    // path rather than a state still moving.
    ASSERT_NEAR (read (driver.context).ctx, 6.0, 1.0e-9);

    // Applied between runs, that is, at a block boundary.
    c.change (driver, feed);
    driver.run (4.0, feed);
    EXPECT_NEAR (read (driver.context).ctx, c.expectedCtxDb, 0.01);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P (Changes, ContextSettled, ::testing::Values (
    SettledChangeCase { "ContextSwitchedOff", [] (ContextDriver&, Feed& f) { f.contextOn = false; }, 0.0 },
    SettledChangeCase { "ModeChangedToSnare", [] (ContextDriver& d, Feed&) { d.context.setMode (DrumMode::snare); }, 5.0 }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });
// clang-format on

//==============================================================================
TEST (ContextSnare, MeasuresTheKitWithItsOwnSlowLevel)
{
    // A moderate level lands between no and full reduction (the logarithmic part of the law),
    // a loud one on the full snare range; the pressure stays silent throughout.
    for (const double amplitudeDb : { -58.0, -20.0 })
    {
        SCOPED_TRACE (amplitudeDb);
        ContextDriver driver (DrumMode::snare);
        Feed feed;
        // Only the own signal is fed; the pressure stays at its default of zero.
        feed.own = sine (dbToGain (amplitudeDb), 1000.0);
        driver.run (20.0, feed);

        const auto r = read (driver.context);
        // The expected reduction comes from the processor's own slowLow reading. This checks the
        // law against whatever the follower measured, not against the sine's amplitude.
        const double expected = lawTarget (DrumMode::snare, r.slowLow);
        EXPECT_LT (expected, -1.0);
        EXPECT_NEAR (r.o, expected, 0.02);
        // The snare's resting offset of 5 dB, lowered by the reduction and floored at 0.
        EXPECT_NEAR (r.ctx, std::max (0.0, 5.0 + expected), 0.02);
        EXPECT_GT (r.slowHigh, 0.0);
    }
}

TEST (ContextSnare, OwnHitsDoNotCountAsTheKit)
{
    ContextDriver driver (DrumMode::snare);
    Feed feed;
    feed.own = sine (0.5, 1000.0);
    // Every sample is flagged as part of the drum's own hit, so the followers should stay exactly
    // at zero.
    feed.hitInProgress = true;
    driver.run (3.0, feed);

    const auto r = read (driver.context);
    EXPECT_EQ (r.slowLow, 0.0);
    EXPECT_EQ (r.slowHigh, 0.0);
    EXPECT_EQ (r.o, 0.0);
    EXPECT_NEAR (r.ctx, 5.0, 0.01);
}

//==============================================================================
struct SideChainCase
{
    const char* name;
    DrumMode mode;
    double amplitude;
    bool hitInProgress;
    bool lowersTheGain;
};

class ContextSideChain : public ::testing::TestWithParam<SideChainCase>
{
};

TEST_P (ContextSideChain, MovesTheGainButNotTheMicrophonePath)
{
    const auto& c = GetParam();
    // The two feeds differ only in the side chain. The own signal and hit flag are copied, so any
    // difference in slowLow or slowHigh can only come from the side chain.
    Feed withoutSideChain;
    withoutSideChain.own = sine (dbToGain (-58.0), 1000.0);
    withoutSideChain.hitInProgress = c.hitInProgress;
    Feed withSideChain = withoutSideChain;
    withSideChain.sideChain = sine (c.amplitude, 3000.0);

    ContextDriver reference (c.mode), driven (c.mode);
    const auto referenceBlocks = reference.run (6.0, withoutSideChain);
    const auto drivenBlocks = driven.run (6.0, withSideChain);

    int mismatches = 0;
    // Both runs last 6 s, so both vectors hold the same 4500 blocks.
    for (size_t b = 0; b < referenceBlocks.size(); ++b)
        if (drivenBlocks[b].slowLow != referenceBlocks[b].slowLow || drivenBlocks[b].slowHigh != referenceBlocks[b].slowHigh)
            ++mismatches;

    EXPECT_EQ (mismatches, 0) << "the side chain leaked into the microphone's filters or followers";
    if (c.lowersTheGain)
    {
        // With a loud side chain, o must end more than 1 dB lower than in the run without one.
        EXPECT_LT (drivenBlocks.back().o, referenceBlocks.back().o - 1.0);
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P (Modes, ContextSideChain, ::testing::Values (
    SideChainCase { "SnareSilent",           DrumMode::snare, 0.0, false, false },
    SideChainCase { "SnareLoud",             DrumMode::snare, 0.3, false, true },
    SideChainCase { "SnareLoudDuringOwnHit", DrumMode::snare, 0.3, true,  true },
    SideChainCase { "TomLoud",               DrumMode::tom,   0.3, false, true }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });
// clang-format on

//==============================================================================
TEST (ContextProcessor, ResetReturnsEveryStateToRest)
{
    Feed feed;
    feed.own = sine (0.01, 1000.0);
    feed.sideChain = sine (0.3, 3000.0);

    ContextDriver fresh (DrumMode::snare), used (DrumMode::snare);
    used.run (3.0, feed);
    // Rewinding the clock as well as resetting makes both drivers read the same samples from index
    // 0. Every block of the next second must then match exactly.
    used.context.reset();
    used.clock = 0;

    EXPECT_EQ (used.run (1.0, feed), fresh.run (1.0, feed));
}
} // namespace
