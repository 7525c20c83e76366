/*
 * Helpers for processor state tests: they set and read parameters, round-trip state through the
 * host's save and load calls, and convert between saved bytes and their XML tree so a test can
 * edit a blob and feed it back. learnDrum and processNoiseIsFinite drive processBlock with
 * synthetic audio, while sameBits and statisticValues turn learned data into comparable values.
 * StateTest clears the shared instance registry around each test.
 */
#pragma once

#include "engine/state/LearnedStatisticsFields.h"
#include "link/SharedInstanceRegistry.h"
#include "processor/HoopvaneAudioProcessor.h"
#include "processor/state/StateBinary.h"
#include "processor/state/StateBlocks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace statetest
{
// Goes through the host notification path with a normalised 0 to 1 value; the id must name an
// existing parameter.
inline void setParameter (HoopvaneAudioProcessor& p, const char* id, float normalised)
{
    p.getParameterState().getParameter (id)->setValueNotifyingHost (normalised);
}

// Reads the parameter's current value from the state's atomic, as the audio thread would see it.
inline float rawValue (HoopvaneAudioProcessor& p, const char* id)
{
    return p.getParameterState().getRawParameterValue (id)->load();
}

inline juce::MemoryBlock save (HoopvaneAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

inline void load (HoopvaneAudioProcessor& p, const juce::MemoryBlock& block)
{
    p.setStateInformation (block.getData(), (int) block.getSize());
}

// Pair with blobOf to edit a saved state's tree and write it back as bytes.
inline std::unique_ptr<juce::XmlElement> document (const juce::MemoryBlock& block)
{
    return hoopvane::state::parseStateBlob (block.getData(), (int) block.getSize());
}

inline juce::MemoryBlock blobOf (const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    hoopvane::state::writeStateBlob (xml, block);
    return block;
}

/** Runs blocks of decaying tones with "CALIBRATE" on until the instance has learned its drum. */
inline void learnDrum (HoopvaneAudioProcessor& p, double rate, float toneHz)
{
    // At most 1500 blocks of 256 samples (384000 samples, 8 seconds at 48 kHz), stopping as soon
    // as the engine reports learned.
    constexpr int blockSize = 256;
    setParameter (p, "CALIBRATE", 1.0f);
    juce::AudioBuffer<float> buffer (1, blockSize);
    juce::MidiBuffer midi;
    for (int block = 0; block < 1500 && ! p.getEngine().getLearning().isLearned(); ++block)
    {
        for (int s = 0; s < blockSize; ++s)
        {
            // Time wraps every 0.4 s, so a new hit starts each 0.4 s; it decays with a 0.04 s time
            // constant, from 0.7 to about 0.26 after 0.04 s.
            const auto t = std::fmod ((block * blockSize + s) / rate, 0.4);
            buffer.setSample (0, s, (float) (0.7 * std::exp (-t / 0.04) * std::sin (juce::MathConstants<double>::twoPi * toneHz * t)));
        }
        p.processBlock (buffer, midi);
    }
    // One more block after clearing CALIBRATE lets processBlock run with the switch off before the
    // caller goes on.
    setParameter (p, "CALIBRATE", 0.0f);
    p.processBlock (buffer, midi);
}

/** One block of noise; true when every output sample is finite. */
inline bool processNoiseIsFinite (HoopvaneAudioProcessor& p, int blockSize = 256)
{
    juce::AudioBuffer<float> buffer (1, blockSize);
    // Fixed seed, so every call feeds the same noise in -1 to 1.
    juce::Random random (3);
    for (int i = 0; i < blockSize; ++i)
        buffer.setSample (0, i, random.nextFloat() * 2.0f - 1.0f);
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
    for (int i = 0; i < blockSize; ++i)
        if (! std::isfinite (buffer.getSample (0, i)))
            return false;
    return true;
}

// Two fingerprints match only when their encodings are identical.
inline bool sameBits (const hoopvane::Fingerprint& a, const hoopvane::Fingerprint& b)
{
    return hoopvane::state::encodeFingerprint (a) == hoopvane::state::encodeFingerprint (b);
}

/** Every field, so a field added to the statistics is compared too. */
inline std::vector<double> statisticValues (const hoopvane::LearnedStatistics& s)
{
    std::vector<double> values;
    // The name and the two other doubles are ignored; each value is cast to double in visiting
    // order.
    hoopvane::forEachLearnedStatistic (s, [&] (const char*, const auto& v, double, double)
                                       { values.push_back ((double) v); });
    return values;
}

/** Every test starts from an empty registry: instances of other tests must not link. */
class StateTest : public ::testing::Test
{
protected:
    // Reset before and after, so a failing test cannot leave instances registered for the next
    // one.
    void SetUp() override { hoopvane::SharedInstanceRegistry::get().resetForTests(); }
    void TearDown() override { hoopvane::SharedInstanceRegistry::get().resetForTests(); }
};
} // namespace statetest
