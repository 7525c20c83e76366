#include "engine/expander/BandShaper.h"
#include "engine/expander/DecayMeasurement.h"
#include "engine/expander/Expander.h"
#include "engine/expander/GainLaw.h"
#include "engine/expander/HitRateMonitor.h"
#include "engine/expander/SoundStart.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <random>

using namespace hoopvane;

namespace
{
constexpr double sampleRate = 44100.0;
constexpr double pi = 3.14159265358979323846;
constexpr int lookAheadSamples = 45;
constexpr double thresholdDb = -20.9; // "SENS" 0.85
constexpr double defaultRangeDb = -18.0;
constexpr int low = 0, mid = 1, high = 2;

double toGain (double db) { return std::pow (10.0, db / 20.0); }
double toDb (double gain) { return 20.0 * std::log10 (gain); }
int samplesFor (double ms) { return (int) (ms * 0.001 * sampleRate); }

double sine (int n, double hz, double amplitude) { return amplitude * std::sin (2.0 * pi * hz * n / sampleRate); }

/** Feeds an expander as the engine does: the key hears each sample 45 samples before the gain
    acts on it. The slow band energies are whatever the test sets. */
class ExpanderRig
{
public:
    explicit ExpanderRig (DrumMode mode = DrumMode::tom, double rangeDb = defaultRangeDb)
    {
        expander.prepare (sampleRate);
        expander.configure (mode, false, nullptr);
        expander.beginBlock (150.0, thresholdDb, rangeDb);
        expander.reset();
        setBalance (1.0e-3, 0.5);
    }

    /** Sets e63 + e125 and the HF/LF ratio; the other bands are empty. */
    void setBalance (double lowEnergy, double hfLfRatio)
    {
        readings.slowEnergy = {};
        readings.slowEnergy[band::hz63] = readings.slowEnergy[band::hz125] = 0.5 * lowEnergy;
        readings.slowEnergy[band::hz5k] = hfLfRatio * lowEnergy;
    }

    /** One sample of a mono signal through the look-ahead; returns the left output. */
    double step (double x)
    {
        delayed = delayLine[(size_t) position];
        delayLine[(size_t) position] = x;
        position = (position + 1) % lookAheadSamples;
        return stepPair (x, delayed);
    }

    double stepPair (double undelayed, double delayedSample)
    {
        ExpanderInputs in;
        in.inputLeft = in.inputRight = undelayed;
        in.delayedLeft = in.delayedRight = delayedSample;
        in.match = match;
        in.readings = &readings;
        in.remoteBleedEvidence = remoteBleedEvidence;
        in.tomGroupHitAgeSamples = tomGroupHitAge;
        in.snareTopGateOpen = snareTopGateOpen;
        if (tomGroupHitAge != ExpanderInputs::noRemoteHit)
            ++tomGroupHitAge;
        ++clock;
        return expander.process (in).left;
    }

    /** Runs `count` samples of signal(n), n counting from the rig's start; counts acceptances. */
    template <typename Signal>
    void run (int count, Signal&& signal)
    {
        for (int i = 0; i < count; ++i)
        {
            step (signal (clock));
            accepted += expander.wasHitAcceptedThisSample() ? 1 : 0;
        }
    }

    void silence (int count)
    {
        run (count, [] (int)
             { return 0.0; });
    }

    Expander expander;
    DetectorReadings readings;
    double match = 1.0;
    double remoteBleedEvidence = 0.0;
    /** Samples since a linked tom instance reported its hit; it ages with every step. */
    int tomGroupHitAge = ExpanderInputs::noRemoteHit;
    /** On a snare bottom: its locked top has its gate open. */
    bool snareTopGateOpen = false;
    double delayed = 0.0;
    int clock = 0;
    int accepted = 0;

private:
    std::array<double, lookAheadSamples> delayLine {};
    int position = 0;
};

auto toneAt (double hz, double dbfs)
{
    return [hz, dbfs] (int n)
    { return sine (n, hz, toGain (dbfs)); };
}

/** Runs until the expander accepts a hit (at most one second); returns false if it never does. */
template <typename Signal>
bool runUntilAccepted (ExpanderRig& rig, Signal&& signal)
{
    for (int i = 0; i < (int) sampleRate; ++i)
    {
        rig.step (signal (rig.clock));
        if (rig.expander.wasHitAcceptedThisSample())
            return true;
    }
    return false;
}
} // namespace

//==============================================================================
struct KneeCase
{
    const char* name;
    double dbBelowThreshold, ratio, floorDb, expectedGainDb;
};

class ExpanderGainLaw : public ::testing::TestWithParam<KneeCase>
{
};

TEST_P (ExpanderGainLaw, ReducesBySoftKneeDownToTheFloor)
{
    const auto& c = GetParam();
    GainLaw law;
    law.configure (thresholdDb, c.ratio, toGain (c.floorDb));
    EXPECT_NEAR (toDb (law.gainFor (toGain (thresholdDb - c.dbBelowThreshold))), c.expectedGainDb, 1.0e-9) << c.name;
}

INSTANTIATE_TEST_SUITE_P (Table,
                          ExpanderGainLaw,
                          ::testing::Values (KneeCase { "3 dB into the knee, ratio 5", 3.0, 5.0, -120.0, -6.0 },
                                             KneeCase { "12 dB below, ratio 5", 12.0, 5.0, -120.0, -48.0 },
                                             KneeCase { "12 dB below, held by RANGE", 12.0, 5.0, -18.0, -18.0 },
                                             KneeCase { "knee and slope meet at 6 dB", 6.0, 3.0, -120.0, -12.0 },
                                             KneeCase { "above the threshold", -2.0, 5.0, -18.0, 0.0 }));

//==============================================================================
struct FloorCase
{
    const char* name;
    double toneHz;
    int band;
    double smootherFloorDb;
};

class ExpanderRangeFloors : public ::testing::TestWithParam<FloorCase>
{
};

TEST_P (ExpanderRangeFloors, SteadySignalFarBelowThresholdSettlesOnTheBandFloor)
{
    const auto& c = GetParam();
    ExpanderRig rig;
    const double amplitude = toGain (-70.0);
    rig.silence (samplesFor (2000.0)); // let the gate close from its open start

    double inputSquares = 0.0, outputSquares = 0.0;
    for (int n = 0; n < (int) sampleRate; ++n)
    {
        const double out = rig.step (sine (n, c.toneHz, amplitude));
        if (n >= (int) sampleRate / 2)
        {
            inputSquares += rig.delayed * rig.delayed;
            outputSquares += out * out;
        }
    }

    EXPECT_NEAR (toDb (rig.expander.getSmoothedGains()[(size_t) c.band]), c.smootherFloorDb, 0.02) << c.name;
    // The audible band gains never go below "RANGE".
    const double outputDb = 10.0 * std::log10 (outputSquares / inputSquares);
    EXPECT_GE (outputDb, c.smootherFloorDb - 0.05) << c.name;
    EXPECT_NEAR (outputDb, defaultRangeDb, 0.1) << c.name;
}

INSTANTIATE_TEST_SUITE_P (Bands,
                          ExpanderRangeFloors,
                          ::testing::Values (FloorCase { "low", 80.0, low, -18.0 },
                                             FloorCase { "mid", 600.0, mid, -18.9 },
                                             FloorCase { "high", 6000.0, high, -20.5 }));

//==============================================================================
// After a reset the gate is open and closes by its release law, so a transport start never cuts
// the first beat before the detectors have heard anything.
TEST (Expander, AfterResetStartsOpenAndClosesByTheReleaseLaw)
{
    ExpanderRig rig;
    constexpr double level = 0.001; // far below the threshold: nothing triggers

    EXPECT_EQ (rig.expander.getGateValue(), 1.0);
    const double first = rig.stepPair (level, level);
    EXPECT_GT (first / level, toGain (-0.1));

    double previousOutput = first;
    int samplesToHalfGain = -1;
    for (int n = 1; n < 2 * (int) sampleRate; ++n)
    {
        const double out = rig.stepPair (level, level);
        ASSERT_LE (out, previousOutput * 1.002) << n; // no audible rise on the way down
        if (samplesToHalfGain < 0 && out < 0.5 * level)
            samplesToHalfGain = n;
        previousOutput = out;
    }

    // No cut: the slowest band (low, about 150 ms) takes tens of milliseconds to lose 6 dB.
    EXPECT_GT (samplesToHalfGain, samplesFor (40.0));
    EXPECT_NEAR (toDb (previousOutput / level), defaultRangeDb, 0.05);
    EXPECT_NEAR (rig.expander.getGateValue(), rig.expander.getFinalGain(), 0.002);
}

TEST (Expander, SteadyMatchingToneOpensAndStaysOpen)
{
    ExpanderRig rig;
    const auto tone = toneAt (200.0, -10.0);
    rig.run ((int) sampleRate / 2, tone);

    double worstDifference = 0.0;
    for (int n = 0; n < (int) sampleRate / 2; ++n)
    {
        const double out = rig.step (tone (rig.clock));
        worstDifference = std::max (worstDifference, std::abs (out - rig.delayed));
        ASSERT_EQ (rig.expander.getHitState(), HitState::Open);
        ASSERT_EQ (rig.expander.getTargets(), (Expander::BandTriple { 1.0, 1.0, 1.0 }));
    }

    EXPECT_EQ (rig.accepted, 1);
    EXPECT_LT (worstDifference, 1.0e-9);
}

TEST (Expander, GentleRangeReturnsToClosedAndAcceptsTheNextHit)
{
    ExpanderRig rig (DrumMode::tom, -6.0);
    const auto burst = toneAt (200.0, -10.0);

    rig.run (samplesFor (50.0), burst);
    rig.silence (2 * (int) sampleRate);
    EXPECT_EQ (rig.expander.getHitState(), HitState::Closed);
    EXPECT_FALSE (rig.expander.isHitInProgress());

    rig.run (samplesFor (50.0), burst);
    EXPECT_EQ (rig.accepted, 2);
    EXPECT_EQ (rig.expander.getHitState(), HitState::Open);
}

/** A tom opened by a weak match and rejected as soon as it is confirmed; the sound goes on. */
class ExpanderRejection : public ::testing::Test
{
protected:
    void SetUp() override
    {
        rig.match = 0.65;
        rig.setBalance (1.0e-3, 1.0);
        rig.silence (samplesFor (2000.0));
        ASSERT_TRUE (runUntilAccepted (rig, burst));
    }

    ExpanderRig rig;
    std::function<double (int)> burst = toneAt (1000.0, -10.0);
};

TEST_F (ExpanderRejection, RejectedHitStaysNearTheFloorForTheRejectTime)
{
    const double rangeLin = toGain (defaultRangeDb);
    auto previous = rig.expander.getSmoothedGains();
    for (int n = 0; n < samplesFor (30.0); ++n)
    {
        rig.step (burst (rig.clock));
        ASSERT_EQ (rig.expander.getHitState(), HitState::Rejecting) << n;
        const auto s = rig.expander.getSmoothedGains();
        ASSERT_LE (s[mid], previous[mid]) << n;
        ASSERT_LE (s[high], previous[high]) << n;
        ASSERT_LT (std::max (s[mid], s[high]), 2.0 * rangeLin) << n;
        previous = s;
    }

    EXPECT_NEAR (rig.expander.getTargets()[mid], 1.1 * rangeLin, 1.0e-6);
    EXPECT_NEAR (rig.expander.getTargets()[high], 1.1 * rangeLin, 1.0e-6);
    rig.step (burst (rig.clock));
    EXPECT_NE (rig.expander.getHitState(), HitState::Rejecting);
}

TEST_F (ExpanderRejection, ARejectedSoundThatGoesOnKeepsEveryBandDown)
{
    // The sound still going on well after the reject time: the gentle low band would follow it
    // open by its law as soon as the state returned to closed.

    rig.run (samplesFor (150.0), burst);
    ASSERT_EQ (rig.expander.getHitState(), HitState::Closed);
    for (size_t b = 0; b < 3; ++b)
        EXPECT_LT (rig.expander.getSmoothedGains()[b], 2.0 * toGain (defaultRangeDb)) << "band " << b;

    // A hit played into it opens by the laws as before; once it stops, the next hit opens as
    // before.
    rig.match = 0.95;
    const auto hit = toneAt (180.0, -4.0);
    rig.run (samplesFor (10.0), [&] (int n)
             { return burst (n) + hit (n); });
    EXPECT_GT (rig.expander.getSmoothedGains()[low], 0.9);

    rig.silence (samplesFor (300.0));
    ASSERT_TRUE (runUntilAccepted (rig, toneAt (180.0, -10.0)));
    rig.run (samplesFor (10.0), toneAt (180.0, -10.0));
    EXPECT_EQ (rig.expander.getHitState(), HitState::Open);
    EXPECT_GT (rig.expander.getSmoothedGains()[low], 0.9);
}

//==============================================================================
struct CheckCase
{
    const char* name;
    double match;
    bool lowBandRises;
    HitState expected;
};

class ExpanderTomCheck : public ::testing::TestWithParam<CheckCase>
{
};

TEST_P (ExpanderTomCheck, WeakMatchAtAcceptanceIsRejectedByTheEndOfTheCheck)
{
    const auto& c = GetParam();
    ExpanderRig rig;
    rig.match = c.match;
    rig.setBalance (1.0e-3, 3.0); // between the brightness thresholds: no quick verdict
    rig.silence (samplesFor (200.0));
    const auto burst = toneAt (1000.0, -10.0);
    ASSERT_TRUE (runUntilAccepted (rig, burst)) << c.name;

    bool sawOpen = false;
    for (int n = 0; n < samplesFor (15.0) + 5; ++n)
    {
        if (c.lowBandRises && n == samplesFor (5.0))
            rig.setBalance (0.05, 3.0);
        rig.step (burst (rig.clock));
        sawOpen = sawOpen || rig.expander.getHitState() == HitState::Open;
    }

    EXPECT_EQ (rig.expander.getHitState(), c.expected) << c.name;
    EXPECT_EQ (sawOpen, c.expected == HitState::Open) << c.name;
}

INSTANTIATE_TEST_SUITE_P (Table,
                          ExpanderTomCheck,
                          ::testing::Values (CheckCase { "match 0.65, steady low band", 0.65, false, HitState::Rejecting },
                                             CheckCase { "match 0.65, low band rises", 0.65, true, HitState::Rejecting },
                                             CheckCase { "match 0.75", 0.75, true, HitState::Open }));

//==============================================================================
TEST (Expander, NoiseForTenSecondsKeepsEveryFollowerFiniteAndTheOutputBounded)
{
    ExpanderRig rig;
    std::mt19937 random (7);
    std::normal_distribution<double> noise (0.0, 0.1); // -20 dBFS rms
    std::uniform_real_distribution<double> uniform (0.0, 1.0);

    double loudestLevel = 0.0, loudestInput = 0.0;
    for (int n = 0; n < 10 * (int) sampleRate; ++n)
    {
        if (n % samplesFor (10.0) == 0) // wander through matches and balances, so every state is visited
        {
            rig.match = uniform (random);
            rig.setBalance (1.0e-4 + 1.0e-2 * uniform (random), 8.0 * uniform (random));
        }

        const double x = noise (random);
        const double out = rig.step (x);
        loudestLevel = std::max (loudestLevel, std::abs (x));
        loudestInput = std::max (loudestInput, std::abs (rig.delayed));

        ASSERT_TRUE (std::isfinite (out)) << n;
        ASSERT_LE (std::abs (out), 2.0 * loudestInput + 1.0e-12) << n;
        // Key at most 1.3 × level; the transient push adds at most 40 %.
        for (const double f : rig.expander.getKeyFollowers())
            ASSERT_LE (f, 1.4 * 1.3 * loudestLevel + 1.0e-12) << n;
        for (const double s : rig.expander.getSmoothedGains())
            ASSERT_TRUE (s >= 0.0 && s <= 1.0) << n;
        ASSERT_TRUE (rig.expander.getGateValue() >= 0.0 && rig.expander.getGateValue() <= 1.0) << n;
    }
}

TEST (Expander, GateRisesWithTheUndelayedInputBeforeTheDelayedOneArrives)
{
    ExpanderRig rig;
    rig.silence (samplesFor (2000.0));
    EXPECT_LT (rig.expander.getGateValue(), 0.2);

    const auto tone = toneAt (1000.0, -10.0);
    const int onset = rig.clock;
    for (int n = 0; n < lookAheadSamples; ++n)
    {
        rig.step (tone (rig.clock - onset));
        ASSERT_EQ (rig.delayed, 0.0);
    }
    EXPECT_GT (rig.expander.getGateValue(), 0.9);
}

//==============================================================================
struct ShelfCase
{
    const char* name;
    Expander::BandTriple gainsDb;
    double toneHz;
    double expectedDb, toleranceDb;
};

class ExpanderBandShaper : public ::testing::TestWithParam<ShelfCase>
{
};

TEST_P (ExpanderBandShaper, ShapesEachBandAroundTheDetectionBand)
{
    const auto& c = GetParam();
    BandShaper shaper;
    shaper.prepare (sampleRate, DetectionBand { 180.0, 2000.0 });
    shaper.reset();
    shaper.setGains (c.gainsDb);

    double inputSquares = 0.0, outputSquares = 0.0;
    for (int n = 0; n < (int) sampleRate; ++n)
    {
        const double x = sine (n, c.toneHz, 0.5);
        const double y = shaper.process (0, x);
        if (n >= (int) sampleRate / 2)
        {
            inputSquares += x * x;
            outputSquares += y * y;
        }
    }
    EXPECT_NEAR (10.0 * std::log10 (outputSquares / inputSquares), c.expectedDb, c.toleranceDb) << c.name;
}

INSTANTIATE_TEST_SUITE_P (Table,
                          ExpanderBandShaper,
                          ::testing::Values (ShelfCase { "low cut, far below", { -12.0, 0.0, 0.0 }, 30.0, -12.0, 0.5 },
                                             ShelfCase { "low cut, far above", { -12.0, 0.0, 0.0 }, 12000.0, 0.0, 0.5 },
                                             ShelfCase { "mid cut at the centre", { 0.0, -12.0, 0.0 }, 600.0, -12.0, 0.05 },
                                             ShelfCase { "high cut, far above", { 0.0, 0.0, -12.0 }, 15000.0, -12.0, 0.5 },
                                             ShelfCase { "high cut, far below", { 0.0, 0.0, -12.0 }, 40.0, 0.0, 0.5 },
                                             ShelfCase { "all bands equal", { -18.0, -18.0, -18.0 }, 1000.0, -18.0, 1.0e-6 }));

//==============================================================================
struct DecayMeasurementCase
{
    const char* name;
    double toneHz, dbPerMs;
    bool centre;
    double expectedReleaseMs;
};

class ExpanderDecayMeasurement : public ::testing::TestWithParam<DecayMeasurementCase>
{
};

TEST_P (ExpanderDecayMeasurement, SixDecayingHitsSetTheAdaptiveRelease)
{
    const auto& c = GetParam();
    DecayMeasurement decay;
    decay.prepare (sampleRate);
    decay.setBand (DetectionBand { 180.0, 2000.0 });

    for (int hit = 0; hit < DecayMeasurement::measurementsBeforeAdaptive; ++hit)
    {
        EXPECT_FALSE (decay.isAdaptive()) << hit;
        decay.startHit (1.0);
        for (int n = 0; n < samplesFor (300.0); ++n)
        {
            // A quadrature pair, so the rectified level has no zero crossings to land on.
            const double envelope = 0.5 * toGain (-c.dbPerMs * n * 1000.0 / sampleRate);
            const double w = 2.0 * pi * c.toneHz * n / sampleRate;
            decay.process (envelope * std::sin (w), envelope * std::cos (w));
        }
    }

    ASSERT_TRUE (decay.isAdaptive());
    const double releaseMs = c.centre ? decay.getRelCentreMs() : decay.getRelHighMs();
    EXPECT_NEAR (releaseMs, c.expectedReleaseMs, 0.03 * c.expectedReleaseMs) << c.name;
}

INSTANTIATE_TEST_SUITE_P (Table,
                          ExpanderDecayMeasurement,
                          ::testing::Values (DecayMeasurementCase { "centre, 0.1 dB/ms", 400.0, 0.1, true, 260.6 },
                                             DecayMeasurementCase { "high, 0.2 dB/ms", 8000.0, 0.2, false, 130.3 }));

//==============================================================================
struct RateCase
{
    double hitsPerSecond, expectedFactor;
};

class ExpanderHitRate : public ::testing::TestWithParam<RateCase>
{
};

TEST_P (ExpanderHitRate, FactorFollowsTheRateOverTheLastSecond)
{
    const auto& c = GetParam();
    HitRateMonitor monitor;
    monitor.prepare (sampleRate);
    const int spacing = (int) (sampleRate / c.hitsPerSecond);

    for (int n = 0; n < 3 * (int) sampleRate; ++n)
    {
        if (n % spacing == 0)
            monitor.countHit();
        if (monitor.advance() && n > (int) sampleRate)
        {
            ASSERT_EQ (monitor.getFactor(), c.expectedFactor) << n;
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Table,
                          ExpanderHitRate,
                          ::testing::Values (RateCase { 2.0, 1.5 }, RateCase { 6.0, 1.0 }, RateCase { 12.0, 0.6 }),
                          [] (const ::testing::TestParamInfo<RateCase>& rate)
                          { return std::to_string ((int) rate.param.hitsPerSecond) + "PerSecond"; });

//==============================================================================
struct SoundStartCase
{
    const char* name;
    double firstDb; ///< a 200 Hz tone from silence at 0 ms
    double secondDb; ///< the same tone louder from secondAtMs on
    double secondAtMs;
    double expectedStartMs; ///< where the sound now sounding began; < 0: none began
};

class ExpanderSoundStart : public ::testing::TestWithParam<SoundStartCase>
{
};

// Read 40 ms after the first tone began, with the floor 30 dB under full scale.
TEST_P (ExpanderSoundStart, MarksWhereTheSoundNowSoundingBegan)
{
    const auto& c = GetParam();
    SoundStart start;
    start.prepare (sampleRate);
    const int readAt = samplesFor (40.0);
    for (int n = 0; n < readAt; ++n)
        start.process (std::abs (sine (n, 200.0, toGain (n < samplesFor (c.secondAtMs) ? c.firstDb : c.secondDb))), toGain (-30.0));

    if (c.expectedStartMs < 0.0)
    {
        EXPECT_EQ (start.samplesSinceStart(), SoundStart::longAgo) << c.name;
        return;
    }
    // Within the rise of the first cycle.
    EXPECT_NEAR (readAt - start.samplesSinceStart(), samplesFor (c.expectedStartMs), samplesFor (1.5)) << c.name;
}

INSTANTIATE_TEST_SUITE_P (Table,
                          ExpanderSoundStart,
                          ::testing::Values (SoundStartCase { "a steady tone is one sound", -20.0, -20.0, 0.0, 0.0 },
                                             SoundStartCase { "a tone under the floor is none", -40.0, -40.0, 0.0, -1.0 },
                                             SoundStartCase { "a tone rising over the floor starts there", -40.0, -10.0, 20.0, 20.0 },
                                             SoundStartCase { "a louder one 20 ms on is a new sound", -25.0, -5.0, 20.0, 20.0 },
                                             SoundStartCase { "a louder one 5 ms on is the same", -25.0, -5.0, 5.0, 0.0 }));

//==============================================================================
TEST (ExpanderHitState, OpenEndsWhenTheKeyStaysUnderTheThresholdSoEveryBleedBurstIsJudged)
{
    // A loud tom hit, then bleed every 0.55 s just under the threshold: the slow band opens
    // on every burst, so its smoother never decays to the floor in between.
    ExpanderRig rig;
    rig.run (samplesFor (30.0), toneAt (200.0, -10.0));

    constexpr int bursts = 6;
    for (int b = 0; b < bursts; ++b)
    {
        const int burstStart = rig.clock;
        rig.silence (samplesFor (550.0) - samplesFor (30.0));
        rig.run (samplesFor (30.0), toneAt (200.0, -24.0));
        rig.silence (samplesFor (420.0) - (rig.clock - burstStart - samplesFor (550.0)));

        EXPECT_EQ (rig.expander.getHitState(), HitState::Closed) << "burst " << b;
        EXPECT_FALSE (rig.expander.isHitInProgress()) << "burst " << b;
        rig.clock = burstStart + samplesFor (550.0) - samplesFor (30.0) + samplesFor (420.0);
    }

    // Each burst was an opening of its own, so the playing rate counts it.
    EXPECT_EQ (rig.accepted, 1 + bursts);
}

//==============================================================================
namespace
{
/** A learned tom whose openings are judged by level: threshold -20 dB, confirmed at -16 dBFS. */
ExpanderRig judgedTomRig()
{
    ExpanderRig rig;
    rig.expander.beginBlock (150.0, -20.0, defaultRangeDb, toGain (-16.0));
    rig.silence (samplesFor (2000.0)); // from the open start down to the floors
    return rig;
}
} // namespace

struct JudgedOpeningCase
{
    const char* name;
    double burstDb;
    double match; ///< still describing the previous sound when the gate opens
    bool confirmed;
};

class ExpanderLevelJudgement : public ::testing::TestWithParam<JudgedOpeningCase>
{
};

TEST_P (ExpanderLevelJudgement, ConfirmsOwnHitsByLevelAndKeepsAllBandsClosedOnBleed)
{
    const auto& c = GetParam();
    auto rig = judgedTomRig();
    rig.match = c.match;
    const auto burst = toneAt (200.0, c.burstDb);
    ASSERT_TRUE (runUntilAccepted (rig, burst)) << c.name;

    Expander::BandTriple highest {};
    int samplesToOpen = -1;
    for (int n = 0; n < samplesFor (40.0); ++n)
    {
        rig.step (burst (rig.clock));
        const auto s = rig.expander.getSmoothedGains();
        for (size_t b = 0; b < 3; ++b)
            highest[b] = std::max (highest[b], s[b]);
        if (samplesToOpen < 0 && rig.expander.getHitState() == HitState::Open)
            samplesToOpen = n;
    }

    if (c.confirmed)
    {
        // Confirmed within the look-ahead, so the gate opens before the hit is heard.
        EXPECT_GE (samplesToOpen, 0) << c.name;
        EXPECT_LT (samplesToOpen, lookAheadSamples / 2) << c.name;
        for (const double s : rig.expander.getSmoothedGains())
            EXPECT_GT (s, 0.99) << c.name;
    }
    else
    {
        EXPECT_EQ (samplesToOpen, -1) << c.name;
        for (size_t b = 0; b < 3; ++b)
            EXPECT_LT (highest[b], 1.2 * toGain (defaultRangeDb)) << c.name << " band " << b;
    }
}

INSTANTIATE_TEST_SUITE_P (Table,
                          ExpanderLevelJudgement,
                          ::testing::Values (JudgedOpeningCase { "own hit, stale weak match", -10.0, 0.6, true },
                                             JudgedOpeningCase { "own hit at the confirming level", -15.5, 0.6, true },
                                             JudgedOpeningCase { "bleed above the threshold, stale good match", -19.0, 0.95, false },
                                             JudgedOpeningCase { "bleed just under the threshold", -21.5, 0.95, false }));

TEST (ExpanderLevelJudgement, OwnHitOnARejectedSoundIsAccepted)
{
    auto rig = judgedTomRig();
    rig.match = 0.95;
    const auto bleed = toneAt (200.0, -19.0);
    ASSERT_TRUE (runUntilAccepted (rig, bleed));
    rig.run (samplesFor (60.0), bleed);
    ASSERT_NE (rig.expander.getHitState(), HitState::Open);

    rig.run (samplesFor (5.0), [bleed] (int n)
             { return bleed (n) + sine (n, 180.0, toGain (-10.0)); });
    EXPECT_EQ (rig.expander.getHitState(), HitState::Open);
    EXPECT_EQ (rig.accepted, 1);
}

TEST (ExpanderLevelJudgement, ConfirmedHitOpensEveryBandWithinTheLookAhead)
{
    auto rig = judgedTomRig();
    const auto hit = toneAt (180.0, -10.0);
    ASSERT_TRUE (runUntilAccepted (rig, hit));

    // The delayed sound arrives one look-ahead after the key heard it.
    rig.run (lookAheadSamples, hit);
    for (size_t b = 0; b < 3; ++b)
    {
        EXPECT_GT (rig.expander.getSmoothedGains()[b], 0.75) << "band " << b;
        EXPECT_GT (rig.expander.getBandGainsDb()[b], -4.0) << "band " << b;
    }
}

TEST (ExpanderLevelJudgement, BleedRightAfterAHitDoesNotRideOnTheHitsRelease)
{
    auto rig = judgedTomRig();
    rig.match = 0.95;
    ASSERT_TRUE (runUntilAccepted (rig, toneAt (180.0, -10.0)));
    rig.run (samplesFor (30.0), toneAt (180.0, -10.0));
    rig.silence (samplesFor (100.0));
    ASSERT_EQ (rig.expander.getHitState(), HitState::Closed);
    ASSERT_GT (rig.expander.getSmoothedGains()[low], 0.4) << "the hit's tail is still open";

    rig.run (samplesFor (20.0), toneAt (200.0, -19.0));
    EXPECT_NE (rig.expander.getHitState(), HitState::Open);
    for (size_t b = 0; b < 3; ++b)
        EXPECT_LT (rig.expander.getSmoothedGains()[b], 2.0 * toGain (defaultRangeDb)) << "band " << b;
}

struct QuietTailCase
{
    const char* name;
    DrumMode mode;
    bool judgedByLevel; ///< learned: its openings are judged by its level
    double tailDbfs; ///< what the microphone hears after the hit (the key is 1.7 dB above it)
    bool cut;
};

class ExpanderQuietTail : public ::testing::TestWithParam<QuietTailCase>
{
};

// After a hit, a tail far under the threshold holds nothing of a learned drum: it falls to the
// floor soon instead of riding the long release into the next drum's bleed. A tom's ring a
// little under its threshold, and any tail of a drum not yet learned, keep the release.
TEST_P (ExpanderQuietTail, ATailFarUnderTheThresholdFallsSoon)
{
    const auto& c = GetParam();
    ExpanderRig rig (c.mode);
    if (c.judgedByLevel)
        rig.expander.beginBlock (150.0, -20.0, defaultRangeDb, toGain (-16.0));
    rig.silence (samplesFor (2000.0));
    const auto hit = toneAt (180.0, -10.0);
    ASSERT_TRUE (runUntilAccepted (rig, hit)) << c.name;
    rig.run (samplesFor (30.0), hit);

    rig.run (samplesFor (300.0), toneAt (180.0, c.tailDbfs));
    ASSERT_EQ (rig.expander.getHitState(), HitState::Closed) << c.name;
    const auto s = rig.expander.getSmoothedGains();
    const double highest = *std::max_element (s.begin(), s.end());
    if (c.cut)
        EXPECT_LT (highest, 1.5 * toGain (defaultRangeDb)) << c.name;
    else
        EXPECT_GT (highest, 2.0 * toGain (defaultRangeDb)) << c.name;
}

INSTANTIATE_TEST_SUITE_P (Table,
                          ExpanderQuietTail,
                          ::testing::Values (QuietTailCase { "tom, tail 24 dB under the threshold", DrumMode::tom, true, -45.0, true },
                                             QuietTailCase { "tom, tail 9 dB under the threshold", DrumMode::tom, true, -31.0, false },
                                             QuietTailCase { "kick, tail 9 dB under the threshold", DrumMode::kick, true, -31.0, true },
                                             QuietTailCase { "tom not learned, tail far under", DrumMode::tom, false, -45.0, false }));

struct FillCase
{
    const char* name;
    double secondSoundDb;
    int expectedNewHits;
};

class ExpanderFastFill : public ::testing::TestWithParam<FillCase>
{
};

// Hits 60 ms apart keep a tom's gate open from one to the next; each one is still a hit of its
// own (the linked instances hear of it), while a quieter sound on the open gate is not.
TEST_P (ExpanderFastFill, EveryHitCountsWhileTheGateStaysOpen)
{
    const auto& c = GetParam();
    auto rig = judgedTomRig();
    ASSERT_TRUE (runUntilAccepted (rig, toneAt (180.0, -10.0)));
    rig.run (samplesFor (20.0), toneAt (180.0, -10.0));
    rig.run (samplesFor (40.0), toneAt (180.0, -18.0)); // the ring, still over the threshold
    ASSERT_EQ (rig.expander.getHitState(), HitState::Open);

    rig.run (samplesFor (20.0), toneAt (180.0, c.secondSoundDb));
    EXPECT_EQ (rig.accepted, c.expectedNewHits) << c.name;
    EXPECT_EQ (rig.expander.getHitState(), HitState::Open) << c.name;
}

INSTANTIATE_TEST_SUITE_P (Table,
                          ExpanderFastFill,
                          ::testing::Values (FillCase { "the next hit of the fill", -8.0, 1 },
                                             FillCase { "a sound under the confirming level", -17.0, 0 }));

struct ExpectedBleedCase
{
    const char* name;
    bool ownOnset; ///< the detector saw the sound rise steeply in the drum's own band
    bool opens;
};

class ExpanderExpectedBleed : public ::testing::TestWithParam<ExpectedBleedCase>
{
};

// A linked instance expects its drum's bleed here (a kick played a moment before), and a sound
// at this tom's confirming level arrives. Only the tom's own onset tells the two apart.
TEST_P (ExpanderExpectedBleed, AnOwnHitPlayedWithAnotherDrumOpensOnItsOwnOnset)
{
    const auto& c = GetParam();
    auto rig = judgedTomRig();
    rig.remoteBleedEvidence = 0.8;
    const auto hit = toneAt (180.0, -10.0);

    rig.readings.onset = c.ownOnset;
    rig.step (hit (rig.clock));
    rig.readings.onset = false;
    ASSERT_TRUE (runUntilAccepted (rig, hit)) << c.name;
    rig.run (lookAheadSamples, hit);

    EXPECT_EQ (rig.expander.getHitState() == HitState::Open, c.opens) << c.name;
    if (c.opens)
        EXPECT_GT (rig.expander.getSmoothedGains()[low], 0.75) << c.name;
    else
        EXPECT_LT (rig.expander.getSmoothedGains()[low], 2.0 * toGain (defaultRangeDb)) << c.name;
}

INSTANTIATE_TEST_SUITE_P (Table,
                          ExpanderExpectedBleed,
                          ::testing::Values (ExpectedBleedCase { "own onset", true, true },
                                             ExpectedBleedCase { "no onset: the expected bleed", false, false }));

struct OtherDrumCase
{
    const char* name;
    int ExpanderInputs::*reportedGroup; ///< the group a linked instance reports a hit in; null: none
    bool cut;
};

class ExpanderOtherDrum : public ::testing::TestWithParam<OtherDrumCase>
{
};

// A learned kick's tail, well under its threshold, when a linked instance has just reported
// another drum: that drum's bleed is coming, and the tail no longer carries it. The kick's own
// other microphone reporting the same kick changes nothing.
TEST_P (ExpanderOtherDrum, ALinkedReportOfAnotherDrumCutsTheTail)
{
    const auto& c = GetParam();
    ExpanderRig rig (DrumMode::kick);
    rig.expander.beginBlock (150.0, -20.0, defaultRangeDb, toGain (-16.0));
    rig.silence (samplesFor (2000.0));
    ASSERT_TRUE (runUntilAccepted (rig, toneAt (60.0, -6.0)));
    rig.run (samplesFor (40.0), toneAt (60.0, -6.0));
    rig.silence (samplesFor (100.0));
    ASSERT_EQ (rig.expander.getHitState(), HitState::Closed);
    const double tail = rig.expander.getSmoothedGains()[low];
    ASSERT_GT (tail, 0.4);

    ExpanderInputs in;
    in.readings = &rig.readings;
    in.match = 1.0;
    if (c.reportedGroup != nullptr)
        in.*c.reportedGroup = 0;
    for (int n = 0; n < samplesFor (20.0); ++n)
    {
        rig.expander.process (in);
        if (c.reportedGroup != nullptr)
            ++(in.*c.reportedGroup);
    }

    const double after = rig.expander.getSmoothedGains()[low];
    if (c.cut)
        EXPECT_LT (after, 2.0 * toGain (defaultRangeDb)) << c.name;
    else
        EXPECT_GT (after, 0.5 * tail) << c.name;
}

INSTANTIATE_TEST_SUITE_P (Table,
                          ExpanderOtherDrum,
                          ::testing::Values (OtherDrumCase { "snare reported", &ExpanderInputs::snareGroupHitAgeSamples, true },
                                             OtherDrumCase { "tom reported", &ExpanderInputs::tomGroupHitAgeSamples, true },
                                             OtherDrumCase { "the kick's other microphone", &ExpanderInputs::kickGroupHitAgeSamples, false },
                                             OtherDrumCase { "nothing reported", nullptr, false }));

//==============================================================================
namespace
{
/** A learned snare top: the "SENS" threshold and spectral judgement, its normal hits learned
    at -10 dBFS and above, so an opening is its own hit whatever else sounds from -16 dBFS. */
ExpanderRig learnedSnareRig()
{
    static const Fingerprint learned {};
    ExpanderRig rig (DrumMode::snare);
    rig.expander.configure (DrumMode::snare, false, &learned);
    rig.expander.beginBlock (150.0, thresholdDb, defaultRangeDb, 0.0, toGain (-16.0));
    rig.silence (samplesFor (2000.0));
    rig.match = 0.95; // a tom's bleed matches a snare top as well as its own hits do
    return rig;
}

constexpr int notReported = -1;
} // namespace

struct SnareOpeningCase
{
    const char* name;
    double soundDb;
    int tomReportedAfterMs; ///< when a linked tom instance reports its hit
    double tomHitAtMs; ///< when, counted from the sound's start, the tom was hit
    bool opens;
};

class ExpanderSnareOpening : public ::testing::TestWithParam<SnareOpeningCase>
{
};

// The spectral rules cannot tell a tom's bleed from the snare; a linked tom instance's report can,
// together with the snare's learned level. Without a report (a ghost note) nothing changes, nor
// for a sound that began before the tom was hit: its bleed cannot be here before the tom sounds.
TEST_P (ExpanderSnareOpening, AnotherDrumsReportedHitIsJudgedByLevel)
{
    const auto& c = GetParam();
    auto rig = learnedSnareRig();
    const auto sound = toneAt (200.0, c.soundDb);
    const int start = rig.clock;
    bool everOpen = false;
    for (int n = 0; n < samplesFor (40.0); ++n)
    {
        if (c.tomReportedAfterMs != notReported && n == samplesFor (c.tomReportedAfterMs))
            rig.tomGroupHitAge = n - samplesFor (c.tomHitAtMs); // stamped with the time of the tom's hit
        rig.step (sound (rig.clock));
        everOpen = everOpen || rig.expander.getHitState() == HitState::Open;
    }
    ASSERT_GT (rig.clock, start);

    if (c.opens)
    {
        EXPECT_EQ (rig.expander.getHitState(), HitState::Open) << c.name;
        EXPECT_GT (rig.expander.getSmoothedGains()[mid], 0.9) << c.name;
    }
    else
    {
        EXPECT_NE (rig.expander.getHitState(), HitState::Open) << c.name;
        for (size_t b = 0; b < 3; ++b)
            EXPECT_LT (rig.expander.getSmoothedGains()[b], 2.0 * toGain (defaultRangeDb)) << c.name << " band " << b;
    }
}

INSTANTIATE_TEST_SUITE_P (Table,
                          ExpanderSnareOpening,
                          ::testing::Values (SnareOpeningCase { "tom bleed, the tom reported at once", -19.0, 0, 0.0, false },
                                             SnareOpeningCase { "tom bleed, the report a block late", -19.0, 6, 0.0, false },
                                             SnareOpeningCase { "snare hit played with the tom", -8.0, 0, 0.0, true },
                                             SnareOpeningCase { "quiet snare note, nothing reported", -19.0, notReported, 0.0, true },
                                             SnareOpeningCase { "quiet snare note 3 ms before the tom's hit", -19.0, 6, 3.0, true }));

TEST (ExpanderSnareOpening, ALinkedReportOfATomCutsTheSnaresTail)
{
    auto rig = learnedSnareRig();
    ASSERT_TRUE (runUntilAccepted (rig, toneAt (200.0, -8.0)));
    rig.run (samplesFor (40.0), toneAt (200.0, -8.0));
    rig.silence (samplesFor (150.0));
    ASSERT_EQ (rig.expander.getHitState(), HitState::Closed);
    ASSERT_GT (rig.expander.getSmoothedGains()[low], 0.4) << "the hit's tail is still open";

    rig.tomGroupHitAge = 0;
    rig.silence (samplesFor (20.0));
    EXPECT_LT (rig.expander.getSmoothedGains()[low], 2.0 * toGain (defaultRangeDb));
}

TEST (ExpanderSnareOpening, ALearnedSnaresHitOpensEveryBandWithinTheLookAhead)
{
    auto rig = learnedSnareRig();
    const auto hit = toneAt (200.0, -8.0);
    ASSERT_TRUE (runUntilAccepted (rig, hit));
    rig.run (lookAheadSamples, hit);
    ASSERT_EQ (rig.expander.getHitState(), HitState::Open);
    for (size_t b = 0; b < 3; ++b)
        EXPECT_GT (rig.expander.getBandGainsDb()[b], -4.0) << "band " << b;
}

// A ghost note 8 dB under the threshold on a snare top: the law alone lets it through quietly;
// confirmed by the bottom microphone as the snare's own, it opens every band as a hit does.
TEST (ExpanderSnareOpening, AQuietNoteConfirmedAsTheSnaresOwnOpensEveryBand)
{
    for (const bool confirmed : { false, true })
    {
        auto rig = learnedSnareRig();
        const auto note = toneAt (200.0, thresholdDb - 10.0);
        rig.run (samplesFor (3.0), note);
        if (confirmed)
        {
            rig.expander.confirmQuietOwnNote (0.01);
            EXPECT_EQ (rig.expander.getHitState(), HitState::Open);
        }
        rig.run (samplesFor (5.0), note);

        const auto& gainsDb = rig.expander.getBandGainsDb();
        if (confirmed)
        {
            for (size_t b = 0; b < 3; ++b)
                EXPECT_GT (gainsDb[b], -1.5) << "band " << b;
        }
        else
        {
            EXPECT_LT (std::max ({ gainsDb[0], gainsDb[1], gainsDb[2] }), -3.0);
        }
    }
}

//==============================================================================
struct BottomNoteCase
{
    const char* name;
    double noteDb;
    bool topOpen;
    bool opens;
};

class ExpanderSnareBottom : public ::testing::TestWithParam<BottomNoteCase>
{
};

// A quiet note reaches the bottom microphone under the threshold; the top locked to it has
// judged the sound as the snare's and opened.
TEST_P (ExpanderSnareBottom, AQuietNoteOpensWhileTheLockedTopIsOpen)
{
    const auto& c = GetParam();
    static const Fingerprint learned {};
    ExpanderRig rig (DrumMode::snare);
    rig.expander.configure (DrumMode::snare, true, &learned);
    rig.expander.beginBlock (150.0, thresholdDb, defaultRangeDb);
    rig.silence (samplesFor (2000.0));

    rig.snareTopGateOpen = c.topOpen;
    rig.run (samplesFor (30.0), toneAt (300.0, c.noteDb));
    const double gain = rig.expander.getFinalGain();
    if (c.opens)
        EXPECT_GT (gain, toGain (-1.0)) << c.name;
    else
        EXPECT_LT (gain, toGain (-12.0)) << c.name;
}

INSTANTIATE_TEST_SUITE_P (Table,
                          ExpanderSnareBottom,
                          ::testing::Values (BottomNoteCase { "quiet note, top closed", -30.0, false, false },
                                             BottomNoteCase { "quiet note, top open", -30.0, true, true },
                                             BottomNoteCase { "bleed far under the threshold, top open", -45.0, true, false },
                                             BottomNoteCase { "normal hit, top closed", -10.0, false, true }));
