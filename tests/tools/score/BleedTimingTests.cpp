#include <BleedTiming.h>

#include <gtest/gtest.h>

#include <cmath>

namespace hoopvane::tools::test
{
namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int samplesPerMs = 48;
    constexpr int hitSpacingMs = 300;
    constexpr int firstHitMs = 100;
    constexpr int numHits = 4;

    // The gain the fake processor applies to the bleed by time since the latest other hit,
    // one per bin; past the last bin a boost that would show if those frames were counted.
    constexpr std::array<double, numBleedTimingBins> binGainsDb { -30.0, -20.0, -6.0, -12.0 };
    constexpr double pastTheBinsGainDb = 6.0;

    // The own drum sounds in this stretch after each of the first two hits, inside the last bin,
    // and passes at 0 dB: counting its frames would pull that bin towards 0 dB.
    constexpr int ownToneFromMs = 100, ownToneToMs = 150;

    float gainOf (double decibels)
    {
        return (float) std::pow (10.0, decibels / 20.0);
    }

    double bleedGainDb (double ageMs)
    {
        for (size_t b = 0; b < numBleedTimingBins; ++b)
            if (ageMs < bleedTimingEdgesMs[b + 1])
                return binGainsDb[b];
        return pastTheBinsGainDb;
    }

    /** Steady noise bleed, inaudible for `quietForMs` after each other hit; hits fall on the
        5 ms frame grid, so every frame lies in one gain region. */
    struct BleedSession
    {
        std::vector<float> input, output, own, bleed;
        std::vector<juce::int64> otherHits;

        explicit BleedSession (int quietForMs)
        {
            const auto length = (size_t) ((firstHitMs + numHits * hitSpacingMs) * samplesPerMs);
            own.assign (length, 0.0f);
            bleed.assign (length, 0.0f);
            output.assign (length, 0.0f);
            for (int h = 0; h < numHits; ++h)
                otherHits.push_back ((firstHitMs + h * hitSpacingMs) * samplesPerMs);

            juce::Random random (7);
            for (size_t i = 0; i < length; ++i)
            {
                const auto age = ageMs ((juce::int64) i);
                const float level = age.has_value() && *age < quietForMs ? 3.0e-4f : 0.05f;
                bleed[i] = level * (2.0f * random.nextFloat() - 1.0f);
                if (age.has_value() && *age >= ownToneFromMs && *age < ownToneToMs && (juce::int64) i < otherHits[2])
                    own[i] = 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 200.0 * (double) i / sampleRate);
            }

            input.resize (length);
            for (size_t i = 0; i < length; ++i)
            {
                input[i] = own[i] + bleed[i];
                const auto age = ageMs ((juce::int64) i);
                output[i] = own[i] + bleed[i] * (age.has_value() ? gainOf (bleedGainDb (*age)) : 1.0f);
            }
        }

        std::optional<double> ageMs (juce::int64 sample) const
        {
            std::optional<double> age;
            for (const auto hit : otherHits)
                if (hit <= sample)
                    age = (double) (sample - hit) / samplesPerMs;
            return age;
        }

        BleedTiming measure() const
        {
            return measureBleedTiming (input.data(), output.data(), own.data(), bleed.data(), (int) input.size(), sampleRate, otherHits);
        }
    };

    TEST (BleedTiming, EachBinReadsTheGainAppliedToItsBleedFramesOnly)
    {
        const auto timing = BleedSession (0).measure();
        for (size_t b = 0; b < numBleedTimingBins; ++b)
        {
            ASSERT_TRUE (timing.outputDb[b].has_value()) << "bin " << b;
            EXPECT_NEAR (*timing.outputDb[b], binGainsDb[b], 0.01) << "bin " << b;
        }
    }

    TEST (BleedTiming, BinsWithoutAudibleBleedAreEmpty)
    {
        const auto timing = BleedSession (15).measure();
        EXPECT_FALSE (timing.outputDb[0].has_value());
        EXPECT_FALSE (timing.outputDb[1].has_value());
        ASSERT_TRUE (timing.outputDb[2] && timing.outputDb[3]);
        EXPECT_NEAR (*timing.outputDb[2], binGainsDb[2], 0.01);
        EXPECT_NEAR (*timing.outputDb[3], binGainsDb[3], 0.01);
    }
} // namespace
} // namespace hoopvane::tools::test
