#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace hoopvane::stress
{
/** Drum-like input at up to full scale: decaying tones struck at random times over a little
    noise, with the next hit's bleed on the side chain. Rates are in samples, so every sample
    rate hears hits of the same length in samples. */
class DrumHitSignal
{
public:
    /** [audio thread] Fills the main channels with the hits and the side-chain channels with a
        quieter, noisier copy. */
    void fill (juce::AudioBuffer<float>& buffer, int numMain, int numChannels, int start, int numSamples, juce::Random& random) noexcept
    {
        for (int i = start; i < start + numSamples; ++i)
        {
            if (--samplesToNextHit <= 0)
                strike (random);

            const auto tone = amplitude * std::sin (phase);
            phase = std::fmod (phase + phaseStep, juce::MathConstants<float>::twoPi);
            amplitude *= decay;
            const auto noise = 0.01f * (random.nextFloat() * 2.0f - 1.0f);

            for (int c = 0; c < numChannels; ++c)
                buffer.setSample (c, i, c < numMain ? tone + noise : 0.3f * tone + 10.0f * noise);
        }
    }

private:
    void strike (juce::Random& random) noexcept
    {
        amplitude = 0.2f + 0.8f * random.nextFloat();
        phaseStep = 0.002f + 0.03f * random.nextFloat();
        decay = 1.0f - 1.0f / (200.0f + 4000.0f * random.nextFloat());
        samplesToNextHit = 100 + random.nextInt (20000);
    }

    float amplitude = 0.0f, phase = 0.0f, phaseStep = 0.01f, decay = 0.999f;
    int samplesToNextHit = 0;
};
} // namespace hoopvane::stress
