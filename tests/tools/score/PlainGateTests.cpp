/*
 * Tests the plain gate in two ways: as a gain per sample for a whole track, and as an object fed
 * one sample at a time. The burst test builds a decaying tone and asks plainGateGains for its
 * gains, then checks the attack, hold and release against the defaults in PlainGate::Settings. It
 * runs once at full scale and once 40 dB down. The hysteresis test feeds a steady tone to
 * PlainGate::nextGain, sometimes after a loud prime. It shows that a level between the open and
 * close thresholds keeps whatever state the gate was already in.
 */
#include <PlainGate.h>

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace hoopvane::tools::test
{
namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr double toneHz = 1000.0;

    // Rounds to the nearest sample: at 48 kHz, 1 ms gives 48 samples and 0.05 ms gives 2 (2.4
    // rounded).
    int samplesOf (double milliseconds)
    {
        return (int) std::lround (milliseconds * 0.001 * sampleRate);
    }

    float levelOf (double decibels)
    {
        return (float) std::pow (10.0, decibels / 20.0);
    }

    /** Appends a 1 kHz tone whose amplitude starts at `level` and decays with `decayMs`
        (0: steady). */
    void appendTone (std::vector<float>& x, float level, double milliseconds, double decayMs = 0.0)
    {
        // Time restarts at zero on every call, so each appended segment starts its sine wave and
        // its decay afresh.
        for (int i = 0; i < samplesOf (milliseconds); ++i)
        {
            const double t = i / sampleRate;
            // With decayMs 20 the envelope is e^-1 after 20 ms and about 2e-9 after 400 ms, so the
            // burst fades far below any threshold.
            const double envelope = decayMs > 0.0 ? std::exp (-t * 1000.0 / decayMs) : 1.0;
            x.push_back (level * (float) (envelope * std::sin (juce::MathConstants<double>::twoPi * toneHz * t)));
        }
    }

    /** The gate opens at a burst and falls to the floor after hold and release, at any track
        level, since its thresholds follow the track's peak. */
    class PlainGateBurst : public ::testing::TestWithParam<float>
    {
    };

    TEST_P (PlainGateBurst, OpensWithinTheAttackHoldsThenReleasesToTheFloor)
    {
        const PlainGate::Settings defaults;
        constexpr double floorDb = -30.0;
        const float peak = GetParam();
        // Ten silent samples before the tone give a sample where the gate must still be at its
        // floor.
        std::vector<float> x (10, 0.0f);
        const int onset = (int) x.size();
        appendTone (x, peak, 400.0, 20.0);
        const auto gains = plainGateGains (x.data(), (int) x.size(), sampleRate, floorDb);

        // The close level is 18 dB plus the hysteresis below the peak. It scales with the track's
        // peak, as the gate's own thresholds do, so both parameter values find the matching
        // sample.
        const float closeLevel = peak * levelOf (-18.0 - defaults.hysteresisDb);
        // Hold and release are timed from the last sample whose magnitude still reaches the close
        // level, found by scanning the whole decay.
        int lastAboveClose = onset;
        for (int i = onset; i < (int) x.size(); ++i)
            if (std::abs (x[(size_t) i]) >= closeLevel)
                lastAboveClose = i;
        // Looks up the gain a given time after a start sample, with the time rounded to whole
        // samples.
        const auto gainAt = [&] (int start, double afterMs)
        { return gains[(size_t) (start + samplesOf (afterMs))]; };

        EXPECT_FLOAT_EQ (gains[(size_t) onset - 1], levelOf (floorDb));
        // The extra 0.05 ms covers the rounding of the attack time to whole samples.
        EXPECT_FLOAT_EQ (gainAt (onset, defaults.attackMs + 0.05), 1.0f) << "fully open one attack time after the onset";
        EXPECT_FLOAT_EQ (gainAt (lastAboveClose, defaults.holdMs - 1.0), 1.0f) << "held after the level fell under the close threshold";
        const float midRelease = gainAt (lastAboveClose, defaults.holdMs + defaults.releaseMs / 2.0);
        EXPECT_LT (midRelease, 0.9f);
        EXPECT_GT (midRelease, 1.1f * levelOf (floorDb)) << "the release is a ramp, not a jump";
        EXPECT_FLOAT_EQ (gainAt (lastAboveClose, defaults.holdMs + defaults.releaseMs + 5.0), levelOf (floorDb));
    }

    // Peaks of 0 dBFS and -40 dBFS; the second is below the -18 dBFS open level in absolute terms,
    // so it opens only because the thresholds are relative.
    INSTANTIATE_TEST_SUITE_P (TrackPeaks, PlainGateBurst, ::testing::Values (1.0f, 0.01f));

    /** A steady tone after an optional loud prime; open at -18 dBFS, close at -24 dBFS. */
    struct SteadyLevelCase
    {
        const char* name;
        // When true, 20 ms of full-scale tone comes first so the steady part starts with the gate
        // open.
        bool primedOpen;
        double levelDbfs;
        // The expected gain at the last sample: fully open (1) or at the floor.
        bool endsOpen;
    };

    void PrintTo (const SteadyLevelCase& c, std::ostream* os) { *os << c.name; }

    class PlainGateHysteresis : public ::testing::TestWithParam<SteadyLevelCase>
    {
    };

    TEST_P (PlainGateHysteresis, ALevelBetweenTheThresholdsKeepsTheState)
    {
        const auto& c = GetParam();
        PlainGate::Settings settings;
        settings.floorDb = -30.0;
        std::vector<float> x;
        if (c.primedOpen)
            appendTone (x, 1.0f, 20.0);
        const int steadyStart = (int) x.size();
        appendTone (x, levelOf (c.levelDbfs), 500.0);

        PlainGate gate (settings, sampleRate);
        // gain ends as the last sample's gain; steadyPeakGain is the largest gain during the
        // steady part only, so the prime's open gain is not counted.
        float gain = 0.0f, steadyPeakGain = 0.0f;
        for (int i = 0; i < (int) x.size(); ++i)
        {
            gain = gate.nextGain (x[(size_t) i]);
            if (i >= steadyStart)
                steadyPeakGain = std::max (steadyPeakGain, gain);
        }

        EXPECT_FLOAT_EQ (gain, c.endsOpen ? 1.0f : levelOf (settings.floorDb));
        // Only an unprimed gate must stay at the floor throughout; a primed gate starts the steady
        // part open and may close during it.
        if (! c.primedOpen)
        {
            EXPECT_FLOAT_EQ (steadyPeakGain, levelOf (settings.floorDb)) << "a closed gate never opened";
        }
    }

    // Against the -18/-24 dBFS thresholds, -30 and -27 lie under the close level and -21 lies
    // between the two.
    INSTANTIATE_TEST_SUITE_P (Levels,
                              PlainGateHysteresis,
                              ::testing::Values (SteadyLevelCase { "UnderTheCloseThresholdStaysAtTheFloor", false, -30.0, false },
                                                 SteadyLevelCase { "BetweenThresholdsLeavesAClosedGateClosed", false, -21.0, false },
                                                 SteadyLevelCase { "BetweenThresholdsKeepsAnOpenGateOpen", true, -21.0, true },
                                                 SteadyLevelCase { "UnderTheCloseThresholdClosesAnOpenGate", true, -27.0, false }),
                              [] (const auto& testParam)
                              { return std::string (testParam.param.name); });
} // namespace
} // namespace hoopvane::tools::test
