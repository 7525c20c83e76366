/*
 * Measures how far two buffers differ sample by sample. If the channel counts or lengths differ,
 * only sameShape is cleared. Otherwise it reports the RMS over every sample of every channel in
 * dBFS, together with the largest absolute difference.
 */
#include "AudioDifference.h"

#include <algorithm>
#include <cmath>

namespace hoopvane::tools
{
namespace
{
    // The level reported for exact silence, and the lowest level ever reported.
    constexpr double silenceDbfs = -400.0;
}

AudioDifference differenceOf (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    AudioDifference result;
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
    {
        result.sameShape = false;
        return result;
    }

    double sumOfSquares = 0.0;
    for (int c = 0; c < a.getNumChannels(); ++c)
    {
        const float* x = a.getReadPointer (c);
        const float* y = b.getReadPointer (c);
        for (int i = 0; i < a.getNumSamples(); ++i)
        {
            // The difference is taken in double so that tiny differences between floats are not
            // rounded away.
            const double d = (double) x[i] - (double) y[i];
            sumOfSquares += d * d;
            result.peak = std::max (result.peak, std::abs (d));
        }
    }

    const auto count = (double) a.getNumChannels() * (double) a.getNumSamples();
    // Buffers with no channels or no samples give an RMS of 0, which is reported as silence
    // instead of dividing by zero.
    const double rms = count > 0.0 ? std::sqrt (sumOfSquares / count) : 0.0;
    // For example, an RMS of 1e-5 gives -100 dBFS; anything below 1e-20 is clamped to -400.
    result.rmsDbfs = rms > 0.0 ? std::max (silenceDbfs, 20.0 * std::log10 (rms)) : silenceDbfs;
    return result;
}
} // namespace hoopvane::tools
