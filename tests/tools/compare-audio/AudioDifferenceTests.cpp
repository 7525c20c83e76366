/*
 * Checks that differenceOf reports the RMS difference in dBFS over all channels of two constant
 * stereo buffers, and that buffers differing in channel or sample count are flagged rather than
 * compared.
 */
#include "AudioDifference.h"

#include <gtest/gtest.h>

using namespace hoopvane::tools;

namespace
{
// Every sample of every channel is set to value.
juce::AudioBuffer<float> constantBuffer (int channels, int samples, float value)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    for (int c = 0; c < channels; ++c)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (c), value, samples);
    return buffer;
}
} // namespace

struct DifferenceCase
{
    const char* name;
    float offset; ///< added to every sample of the candidate's first channel
    double expectedRmsDbfs;
};

class AudioDifferenceTable : public ::testing::TestWithParam<DifferenceCase>
{
};

TEST_P (AudioDifferenceTable, RmsCountsEveryChannel)
{
    const auto& c = GetParam();
    const auto reference = constantBuffer (2, 1000, 0.25f);
    auto candidate = reference;
    for (int i = 0; i < candidate.getNumSamples(); ++i)
        candidate.getWritePointer (0)[i] += c.offset;

    const auto d = differenceOf (reference, candidate);
    ASSERT_TRUE (d.sameShape);
    EXPECT_NEAR (d.rmsDbfs, c.expectedRmsDbfs, 0.1) << c.name;
}

// For one channel off, sqrt(1000 × 0.01² / 2000) ≈ 0.00707, about −43.01 dB, within the 0.1 dB
// tolerance; identical buffers must report −400.
INSTANTIATE_TEST_SUITE_P (Cases,
                          AudioDifferenceTable,
                          ::testing::Values (DifferenceCase { "identical", 0.0f, -400.0 },
                                             // one of two channels off by 0.01: RMS 0.01 / sqrt 2
                                             DifferenceCase { "one channel off", 0.01f, -43.0 }));

TEST (AudioDifference, DifferentShapesAreReportedNotCompared)
{
    // One pair differs in channel count, the other in length by one sample.
    EXPECT_FALSE (differenceOf (constantBuffer (2, 100, 0.0f), constantBuffer (1, 100, 0.0f)).sameShape);
    EXPECT_FALSE (differenceOf (constantBuffer (1, 100, 0.0f), constantBuffer (1, 99, 0.0f)).sameShape);
}
