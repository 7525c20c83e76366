#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace hoopvane::tools
{
/** How far one rendering lies from another of the same material. */
struct AudioDifference
{
    double rmsDbfs = -400.0; ///< RMS of the sample-wise difference over every channel, dBFS
    double peak = 0.0; ///< largest sample-wise difference
    bool sameShape = true; ///< same channel count and length; nothing else is compared otherwise
};

/** The sample-wise difference of two buffers. */
AudioDifference differenceOf (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b);
} // namespace hoopvane::tools
