/*
 * Tests the drum hit detector, its band analyser and its hit window using synthetic mono signals.
 * The signals are built from silence, clicks, sines and decaying bursts, and operator+ joins them
 * end to end. A DetectorRig prepares one HitDetector for a drum mode, turns onsets on and feeds
 * each sample to both inputs with a rising sample clock. Its run folds every reading into a Tally,
 * which counts onsets, closed windows, measured slopes, decay rates, hit lengths and onset-level
 * crossings. The rig's clock and detector state carry over between calls to run, so a second run
 * continues where the first stopped.
 */
#include "engine/detection/BandAnalyser.h"
#include "engine/detection/Fingerprint.h"
#include "engine/detection/HitDetector.h"
#include "engine/detection/HitWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

using namespace hoopvane;

namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double fs = 44100.0;

using Signal = std::vector<double>;

// Rounds to the nearest whole sample. For example, the 0.5 ms click at 44100 Hz gives 22.05, which
// becomes 22 samples.
size_t samplesFor (double seconds, double sampleRate = fs) { return (size_t) std::lround (seconds * sampleRate); }

Signal silence (double seconds) { return Signal (samplesFor (seconds), 0.0); }

/** A half-millisecond pulse: about the shortest sound that drives the envelope over the onset level. */
Signal click (double amplitude) { return Signal (samplesFor (0.0005), amplitude); }

/** A sine under an amplitude envelope given per sample. */
Signal sine (double frequencyHz, Signal envelope, double sampleRate = fs)
{
    // The phase comes from n alone, so every piece starts at zero phase, and joined pieces are not
    // phase-continuous.
    for (size_t n = 0; n < envelope.size(); ++n)
        envelope[n] *= std::sin (2.0 * pi * frequencyHz * (double) n / sampleRate);
    return envelope;
}

Signal steadyTone (double frequencyHz, double amplitude, double seconds, double sampleRate = fs)
{
    return sine (frequencyHz, Signal (samplesFor (seconds, sampleRate), amplitude), sampleRate);
}

Signal decayingBurst (double frequencyHz, double amplitude, double tauSeconds, double seconds)
{
    Signal envelope (samplesFor (seconds));
    for (size_t n = 0; n < envelope.size(); ++n)
        envelope[n] = amplitude * std::exp (-(double) n / fs / tauSeconds);
    return sine (frequencyHz, envelope);
}

// Joins two signals in time rather than adding them. The left operand is taken by value, so its
// copy is extended and returned.
Signal operator+ (Signal a, const Signal& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}

/** What happened while a signal ran through the detector. */
struct Tally
{
    // crossings counts each upward pass of env through HitDetector::onsetThreshold whether or not
    // an onset fired. This lets a test prove the fixture crossed the level even when onsets are
    // suppressed.
    int onsets = 0, windows = 0, riseSlopes = 0, decayRates = 0, hitLengths = 0, crossings = 0;
    HitWindowFeatures firstWindow;
    double onsetLevel = 0.0;
    // Starts at 1.0 so that any real reading lowers it. It is updated only from the first onset
    // sample onwards.
    double lowestEnvAfterOnset = 1.0;
};

/** A prepared detector fed mono signals with a running sample clock. */
struct DetectorRig
{
    // Sets onsetsEnabled here, so every test starts with onsets on unless it clears the flag
    // afterwards.
    explicit DetectorRig (DrumMode mode)
    {
        detector.prepare (fs, mode);
        control.onsetsEnabled = true;
    }

    // The same value goes to both analyse inputs. The clock is post-incremented, so samples are
    // numbered 0, 1, 2 and so on, and the count is never reset between runs.
    const DetectorReadings& step (double v) { return detector.analyse (v, v, control, clock++); }

    Tally run (const Signal& signal)
    {
        Tally t;
        for (const double v : signal)
            add (t, step (v));
        return t;
    }

    static void add (Tally& t, const DetectorReadings& r)
    {
        // Because of the post-increment, only the features of the first closed window are kept.
        if (r.windowClosed && t.windows++ == 0)
            t.firstWindow = r.features;
        // Overwritten on every onset, so it holds the env of the last onset.
        if (r.onset)
            t.onsetLevel = r.env;
        // The onset sample itself is included, because r.onset is checked along with the earlier
        // count.
        if (t.onsets > 0 || r.onset)
            t.lowestEnvAfterOnset = std::min (t.lowestEnvAfterOnset, r.env);

        t.onsets += r.onset ? 1 : 0;
        t.riseSlopes += r.riseSlopeMeasured ? 1 : 0;
        t.decayRates += r.decayRateMeasured ? 1 : 0;
        t.hitLengths += r.hitLengthMeasured ? 1 : 0;
        t.crossings += (r.env >= HitDetector::onsetThreshold && r.envPrev < HitDetector::onsetThreshold) ? 1 : 0;
    }

    HitDetector detector;
    DetectorControl control;
    std::int64_t clock = 0;
};
} // namespace

//==============================================================================
TEST (HitDetectorRest, SilenceGivesNoEnvelopeNoOnsetAndZeroCrest)
{
    DetectorRig rig (DrumMode::tom);
    // 256 zero samples, with no onset level ever reached.
    const auto tally = rig.run (Signal (256, 0.0));

    const auto& r = rig.detector.getReadings();
    EXPECT_EQ (tally.onsets, 0);
    EXPECT_EQ (r.env, 0.0);
    EXPECT_EQ (r.crest, 0.0);
    EXPECT_EQ (r.hfRatio, 0.0);
    // The test expects the low-band centroid of all-zero energies to fall back to 200 Hz.
    EXPECT_EQ (hoopvane::lowBandCentroidHz (r.slowEnergy), 200.0);
}

//==============================================================================
class SingleClick : public ::testing::TestWithParam<DrumMode>
{
};

TEST_P (SingleClick, GivesExactlyOneOnsetWithASteepRise)
{
    DetectorRig rig (GetParam());
    // 10 ms of lead-in, a full-scale click, then 300 ms of silence, which is long enough for the
    // hit's window and measurements to finish.
    const auto tally = rig.run (silence (0.01) + click (1.0) + silence (0.3));

    const auto& r = rig.detector.getReadings();
    EXPECT_EQ (tally.onsets, 1);
    EXPECT_EQ (tally.windows, 1);
    EXPECT_EQ (tally.riseSlopes, 1);
    EXPECT_GT (r.riseSlope, 5.0);
    // Taken against the level before the crossing: zero if envPrev had already moved on.
    EXPECT_GE (r.attackSlope, 5.0);
}

INSTANTIATE_TEST_SUITE_P (Modes, SingleClick, ::testing::Values (DrumMode::kick, DrumMode::snare, DrumMode::tom));

//==============================================================================
struct SecondClickCase
{
    DrumMode mode;
    double firstAmplitude; ///< 1: env stays above the re-arm level for ~70 ms; 0.25: it falls below by ~37 ms
    double gapMs;
    int expectedOnsets;
};

class SecondClick : public ::testing::TestWithParam<SecondClickCase>
{
};

// Falling from the onset level to the re-arm level takes the envelope at least 23 ms, so 20 ms
// after a hit no mode has re-armed. At 60 ms the snare's 30 ms spacing leaves the decision to
// re-arming, while the kick's 100 ms and the tom's 80 ms spacing still block.
TEST_P (SecondClick, CountsOnlyWhenSpacedAndRearmed)
{
    const auto& c = GetParam();
    DetectorRig rig (c.mode);
    // The click's 0.5 ms is subtracted so that the gap runs from onset to onset. For example, 20
    // ms gives 19.5 ms of silence, or 860 samples.
    const auto gap = silence (c.gapMs / 1000.0 - 0.0005);
    EXPECT_EQ (rig.run (silence (0.01) + click (c.firstAmplitude) + gap + click (1.0) + silence (0.2)).onsets, c.expectedOnsets);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P (Table, SecondClick, ::testing::Values (
    SecondClickCase { DrumMode::kick,  1.0,  20.0, 1 },
    SecondClickCase { DrumMode::tom,   1.0,  20.0, 1 },
    SecondClickCase { DrumMode::snare, 1.0,  20.0, 1 },
    SecondClickCase { DrumMode::snare, 0.25, 20.0, 1 },
    SecondClickCase { DrumMode::kick,  0.25, 60.0, 1 },
    SecondClickCase { DrumMode::tom,   0.25, 60.0, 1 },
    SecondClickCase { DrumMode::snare, 0.25, 60.0, 2 },
    SecondClickCase { DrumMode::snare, 1.0,  60.0, 1 }));
// clang-format on

//==============================================================================
TEST (HitDetectorOnsets, WobblingToneTriggersOnceUntilEnvelopeFallsBelowRearmLevel)
{
    // Swells to the onset level over 200 ms, then wobbles around it at 8 Hz.
    Signal swell (samplesFor (0.7));
    for (size_t n = 0; n < swell.size(); ++n)
    {
        const double t = (double) n / fs;
        // Ramps linearly from 0 to 0.13 over 200 ms, then swings between 0.09 and 0.17.
        swell[n] = t < 0.2 ? 0.13 * t / 0.2 : 0.13 + 0.04 * std::sin (2.0 * pi * 8.0 * (t - 0.2));
    }
    const auto sound = sine (1000.0, swell);

    DetectorRig rig (DrumMode::snare);
    const auto tally = rig.run (sound);
    // Stops the test if the fixture no longer crosses the onset level, since a single onset would
    // then prove nothing.
    ASSERT_GE (tally.crossings, 4) << "the fixture must cross the onset level repeatedly";
    // The envelope never drops to the re-arm level, so any second onset would be a re-trigger.
    ASSERT_GT (tally.lowestEnvAfterOnset, HitDetector::rearmThreshold);
    EXPECT_EQ (tally.onsets, 1);

    // Continues on the same rig, so the 150 ms of silence first lets the envelope fall. The fresh
    // Tally counts only this run's onsets.
    EXPECT_EQ (rig.run (silence (0.15) + sound).onsets, 1);
}

TEST (HitDetectorOnsets, NoneWhileDisabledAndEnvPrevStillFollowsEnv)
{
    DetectorRig rig (DrumMode::snare);
    // Cleared after construction, overriding the rig's default.
    rig.control.onsetsEnabled = false;

    Tally tally;
    double previousEnv = 0.0;
    int envPrevMismatches = 0;
    for (const double v : click (1.0) + silence (0.2) + click (1.0) + silence (0.2))
    {
        const auto& r = rig.step (v);
        DetectorRig::add (tally, r);
        // previousEnv starts at 0.0, so the first reading's envPrev must also be 0. Every later
        // reading must carry the env of the one before it.
        envPrevMismatches += r.envPrev != previousEnv ? 1 : 0;
        previousEnv = r.env;
    }

    // The two full-scale clicks must still cross the onset level while onsets are disabled.
    EXPECT_GE (tally.crossings, 2);
    EXPECT_EQ (tally.onsets, 0);
    EXPECT_EQ (tally.windows, 0);
    EXPECT_EQ (envPrevMismatches, 0);
}

//==============================================================================
struct CaptureCase
{
    bool capturing;
    bool remoteHitRecent;
    bool expectOnset;
};

class RemoteHitClause : public ::testing::TestWithParam<CaptureCase>
{
};

TEST_P (RemoteHitClause, BlocksOnlyWhileCapturingAndHitLengthFollowsCaptures)
{
    const auto& c = GetParam();
    DetectorRig rig (DrumMode::tom);
    rig.control.capturingForLearning = c.capturing;
    rig.control.remoteHitRecent = c.remoteHitRecent;

    // A 200 Hz burst of amplitude 0.5 with a 30 ms time constant and 0.8 s long, after 10 ms of
    // lead-in.
    const auto tally = rig.run (silence (0.01) + decayingBurst (200.0, 0.5, 0.03, 0.8));

    // A hit length is expected only for a hit that was both detected and captured for learning.
    const bool captured = c.capturing && c.expectOnset;
    EXPECT_EQ (tally.onsets, c.expectOnset ? 1 : 0);
    EXPECT_EQ (tally.hitLengths, captured ? 1 : 0);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P (Table, RemoteHitClause, ::testing::Values (
    CaptureCase { false, false, true },
    CaptureCase { false, true,  true },
    CaptureCase { true,  false, true },
    CaptureCase { true,  true,  false }));
// clang-format on

//==============================================================================
namespace
{
/** Steady-state slow energy of one band for a sine of amplitude 1, averaged over its ripple. */
double bandEnergy (double sampleRate, int band, double frequencyHz)
{
    BandAnalyser analyser;
    analyser.prepare (sampleRate);
    const auto sound = steadyTone (frequencyHz, 1.0, 0.5, sampleRate);

    double sum = 0.0;
    // Only the second half is averaged, which skips the filters' settling. 0.5 s at 22050 Hz gives
    // 11025 samples, and the sum starts at sample 5512.
    const size_t settled = sound.size() / 2;
    for (size_t n = 0; n < sound.size(); ++n)
    {
        analyser.process (sound[n]);
        if (n >= settled)
            sum += analyser.getSlowEnergy()[(size_t) band];
    }
    return sum / (double) (sound.size() - settled);
}
} // namespace

TEST (BandAnalyserDesign, TopBandAt22050HzPeaksAtTheDesignLimit)
{
    // Nyquist is 11025 Hz here, and 0.45 × rate puts the design centre at 9922.5 Hz.
    constexpr double rate = 22050.0;

    // Constant peak gain: a sine at the design centre reads half its squared amplitude.
    EXPECT_NEAR (bandEnergy (rate, band::hz10k, 0.45 * rate), 0.5, 0.01);
    // Centred just below 10 kHz, 9 kHz reads louder than 10.5 kHz; a 10 kHz centre reverses this.
    EXPECT_GT (bandEnergy (rate, band::hz10k, 9000.0), 1.15 * bandEnergy (rate, band::hz10k, 10500.0));
}

//==============================================================================
TEST (HitDetectorHfRatio, WhiteNoiseReadsItsEnergyRatioAndNeverExplodes)
{
    DetectorRig rig (DrumMode::tom);
    Biquad highPass;
    // A 2 kHz Butterworth-Q reference high-pass on the detector signal. The ratio of its energy to
    // the full energy is what the mean hfRatio should match.
    highPass.setCoefficients (rbj::highPass (fs, 2000.0, 0.707));

    // The fixed seed makes the noise, and so the result, repeatable.
    std::mt19937 random (7);
    std::uniform_real_distribution<double> uniform (-0.5, 0.5);
    // The first 0.1 s (4410 samples) of the 2 s (88200 samples) is left out while filters settle.
    const size_t settle = samplesFor (0.1), length = samplesFor (2.0);

    double highEnergy = 0.0, fullEnergy = 0.0, ratioSum = 0.0, largest = 0.0;
    for (size_t n = 0; n < length; ++n)
    {
        const auto& r = rig.step (uniform (random));
        const double hp = highPass.process (r.detectorSignal);
        if (n < settle)
            continue;

        highEnergy += hp * hp;
        fullEnergy += r.detectorSignal * r.detectorSignal;
        ratioSum += r.hfRatio;
        largest = std::max (largest, r.hfRatio);
    }

    const double energyRatio = highEnergy / fullEnergy;
    // The mean hfRatio must lie within 10% of the measured energy ratio.
    EXPECT_NEAR (ratioSum / (double) (length - settle), energyRatio, 0.1 * energyRatio);
    EXPECT_LT (largest, 1.5);
}

//==============================================================================
TEST (HitWindowFeatures, SineHitHasRootTwoCrest)
{
    // Far above the kick's 25 Hz high-pass, whose switch-on transient would lift the peaks.
    DetectorRig rig (DrumMode::kick);
    const auto tally = rig.run (silence (0.01) + steadyTone (2000.0, 0.5, 0.05));

    ASSERT_EQ (tally.windows, 1);
    // A steady sine's peak is √2, about 1.414, times its RMS. The tolerance allows 0.03 either
    // way.
    EXPECT_NEAR (tally.firstWindow.windowCrest, std::sqrt (2.0), 0.03);
    // The window records the same env that the onset reading reported.
    EXPECT_EQ (tally.firstWindow.onsetLevel, tally.onsetLevel);
}

TEST (HitWindowFeatures, BandRatioOrdersLowAboveHighTone)
{
    auto firstWindowOf = [] (double frequencyHz)
    {
        // Each frequency gets a fresh rig, so the two windows do not share any state.
        DetectorRig rig (DrumMode::snare);
        return rig.run (silence (0.01) + steadyTone (frequencyHz, 0.5, 0.05)).firstWindow;
    };

    const auto low = firstWindowOf (200.0);
    const auto high = firstWindowOf (3000.0);
    EXPECT_TRUE (low.hasHighBandEnergy && high.hasHighBandEnergy);
    EXPECT_GT (low.bandRatio, 1.0);
    EXPECT_LT (high.bandRatio, 1.0);
}

TEST (HitWindowFeatures, WindowWithoutHighBandEnergyFallsBackToDarkRatio)
{
    HitWindow window;
    window.prepare (fs);
    window.open (0.2);

    bool closed = false;
    // Feeds zeros until process reports the window closed, or until getLength samples have passed.
    for (int n = 0; n < window.getLength() && ! closed; ++n)
        closed = window.process (0.0, 0.0);

    ASSERT_TRUE (closed);
    const auto features = window.formFeatures();
    EXPECT_FALSE (features.hasHighBandEnergy);
    // With only zeros there is no high-band energy, so the ratio is the fixed darkBandRatio.
    EXPECT_EQ (features.bandRatio, HitWindow::darkBandRatio);
}

//==============================================================================
// The bursts decay more slowly than the envelope's 25 ms release, so the envelope follows their
// peaks and the burst's own amplitude tells when it falls to a tenth of the onset level.
struct DecayRateCase
{
    double amplitude;
    double tauSeconds; ///< 0: a sustained tone, which times out after 300 ms
};

class DecayRate : public ::testing::TestWithParam<DecayRateCase>
{
};

TEST_P (DecayRate, IsTwentyOverTheMillisecondsToFallToOneTenth)
{
    const auto& c = GetParam();
    DetectorRig rig (DrumMode::tom);
    // A tau of zero or less selects a steady tone instead of a burst.
    const bool sustained = c.tauSeconds <= 0.0;
    const auto tally = rig.run (sustained ? steadyTone (1000.0, c.amplitude, 0.5) : decayingBurst (1000.0, c.amplitude, c.tauSeconds, 0.5));

    ASSERT_EQ (tally.onsets, 1);
    ASSERT_EQ (tally.decayRates, 1);

    // The burst reaches a tenth of the onset level after tau·ln(A/(0.1·onsetLevel)) seconds, and
    // the rate is 20 over that time in milliseconds. For example, with an onset level of 0.1, the
    // 0.3 burst takes 0.06·ln 30 ≈ 204 ms, giving about 0.098. A sustained tone gives 20/300.
    const double expected = sustained ? 1.0 / 15.0 : 20.0 / (1000.0 * c.tauSeconds * std::log (c.amplitude / (0.1 * tally.onsetLevel)));
    // 5% tolerance on the decay rate.
    EXPECT_NEAR (rig.detector.getReadings().decayRate, expected, 0.05 * expected);
}

INSTANTIATE_TEST_SUITE_P (Table, DecayRate, ::testing::Values (DecayRateCase { 0.3, 0.06 }, DecayRateCase { 0.2, 0.1 }, DecayRateCase { 0.3, 0.0 }));
