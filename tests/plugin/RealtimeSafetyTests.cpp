/*
 * Checks that the processor's audio path makes no heap allocation by wrapping each processBlock
 * call in a ScopedAllocationCount and summing the counts. One test drives a single instance
 * through a parameter script with uneven block sizes, and one runs three linked, learning
 * instances with their message-thread duties between blocks. Another restores a learned state into
 * a fresh instance, and a last one confirms that the counter sees allocations at all. Setup,
 * duties and state restores run outside the counted scopes, so only processBlock is measured.
 */
#include "processor/HoopvaneAudioProcessor.h"
#include "processor/MessageThreadDuties.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

namespace
{
void setParameter (HoopvaneAudioProcessor& p, const char* id, float normalised)
{
    p.getParameterState().getParameter (id)->setValueNotifyingHost (normalised);
}

// Maps nextFloat's [0, 1) onto [-1, 1) with x * 2 - 1; the seeded Random makes every run feed the
// same samples.
void fillWithNoise (juce::AudioBuffer<float>& buffer, juce::Random& random)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (c, i, random.nextFloat() * 2.0f - 1.0f);
}
} // namespace

// Every block the host hands over, whatever the parameters do meanwhile, must run without a
// single heap allocation.
TEST (RealtimeSafety, ProcessBlockNeverAllocates)
{
    HoopvaneAudioProcessor processor;
    auto layout = processor.getBusesLayout();
    // A stereo main input plus a mono second input gives three input channels, which is why the
    // buffer below has three; the test stops if the layout is refused.
    layout.inputBuses.getReference (0) = juce::AudioChannelSet::stereo();
    layout.inputBuses.getReference (1) = juce::AudioChannelSet::mono();
    layout.outputBuses.getReference (0) = juce::AudioChannelSet::stereo();
    ASSERT_TRUE (processor.setBusesLayout (layout));
    processor.prepareToPlay (48000.0, 512);

    juce::AudioBuffer<float> buffer (3, 512);
    juce::MidiBuffer midi;
    juce::Random random (7);

    // Twelve entries, one applied every 20 blocks over 240 blocks, so the index below reaches
    // exactly 11; more blocks would need more entries.
    const std::pair<const char*, float> automation[] = {
        { "MODE", 0.0f },
        { "BYPASS", 1.0f },
        { "BYPASS", 0.0f },
        { "CALIBRATE", 1.0f },
        { "LINK", 1.0f },
        { "OUT_HPF_SLOPE", 1.0f },
        { "OUT_LPF_SLOPE", 0.5f },
        { "RES_GAIN", 0.9f },
        { "LISTEN", 0.5f },
        { "ATTACK", 0.6f },
        { "LF_TIGHT", 0.2f },
        { "MODE", 0.5f },
    };

    size_t allocations = 0;
    for (int blockIndex = 0; blockIndex < 240; ++blockIndex)
    {
        if (blockIndex % 20 == 0)
        {
            // Block 40, for example, picks entry 2 and switches BYPASS back off.
            const auto& [id, value] = automation[(size_t) blockIndex / 20];
            setParameter (processor, id, value);
        }

        fillWithNoise (buffer, random);
        // Blocks 0, 7, 14 and so on carry only 17 samples, shorter than the 512 that prepareToPlay
        // announced.
        const int numSamples = blockIndex % 7 == 0 ? 17 : 512;
        // The view shares the buffer's channel memory with a shorter length and is built before
        // counting starts.
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 3, numSamples);

        ScopedAllocationCount count;
        processor.processBlock (view, midi);
        allocations += count.getCount();
    }

    EXPECT_EQ (allocations, 0u);
}

// Linked instances learn their drums and exchange hits, levels and fingerprints through the
// registry, the slot table and the hit ring, with the message thread's duties (link analysis
// included) between blocks: still not one allocation on the audio thread.
TEST (RealtimeSafety, LinkedInstancesNeverAllocate)
{
    constexpr int blockSize = 256;
    constexpr double rate = 48000.0;
    const float tones[] = { 60.0f, 200.0f, 110.0f };

    std::vector<std::unique_ptr<HoopvaneAudioProcessor>> processors;
    std::vector<std::unique_ptr<MessageThreadDuties>> duties;
    for (int i = 0; i < 3; ++i)
    {
        processors.push_back (std::make_unique<HoopvaneAudioProcessor>());
        auto& p = *processors.back();
        // Normalised 0, 0.5 and 1 give the three instances three different MODE steps.
        setParameter (p, "MODE", (float) i / 2.0f);
        setParameter (p, "LINK", 1.0f);
        // Calibration is on so that each instance learns its drum, which the end of the test
        // requires.
        setParameter (p, "CALIBRATE", 1.0f);
        p.prepareToPlay (rate, blockSize);
        duties.push_back (std::make_unique<MessageThreadDuties> (p));
    }

    juce::AudioBuffer<float> buffer (1, blockSize);
    juce::MidiBuffer midi;
    size_t allocations = 0;
    for (int blockIndex = 0; blockIndex < 1500; ++blockIndex)
    {
        for (size_t i = 0; i < processors.size(); ++i)
        {
            // Each drum hits every 0.4 s, a little after the one before it.
            for (int s = 0; s < blockSize; ++s)
            {
                // Time within a 0.4 s cycle, shifted 0.1 s per instance: instance 2 at the first
                // sample gives t = 0.2.
                const auto t = std::fmod ((blockIndex * blockSize + s) / rate + 0.1 * (double) i, 0.4);
                // A sine at the instance's tone with amplitude 0.7, decaying with a 40 ms time
                // constant.
                buffer.setSample (0, s, (float) (0.7 * std::exp (-t / 0.04) * std::sin (juce::MathConstants<double>::twoPi * tones[i] * t)));
            }

            ScopedAllocationCount count;
            processors[i]->processBlock (buffer, midi);
            allocations += count.getCount();
        }

        // Duties run after every instance has processed the block and outside any counted scope.
        for (auto& duty : duties)
            duty->perform();
    }

    EXPECT_EQ (allocations, 0u);
    // 1500 blocks of 256 samples at 48 kHz is 8 s, twenty hits per drum, for learning to finish.
    for (auto& p : processors)
        EXPECT_TRUE (p->getEngine().getLearning().isLearned());
}

TEST (RealtimeSafety, AllocationCounterSeesAllocations)
{
    ScopedAllocationCount count;
    // The vector object and its storage of 100 ints are separate allocations, hence at least two.
    auto vector = std::make_unique<std::vector<int>> (100);
    EXPECT_GE (count.getCount(), 2u);
}

// A restored instance takes its fingerprint, statistics and waiting profiles over on the audio
// thread: still not one allocation there.
TEST (RealtimeSafety, RestoredInstanceNeverAllocates)
{
    HoopvaneAudioProcessor source;
    setParameter (source, "MODE", 0.0f);
    source.prepareToPlay (48000.0, 256);
    setParameter (source, "CALIBRATE", 1.0f);
    juce::AudioBuffer<float> buffer (1, 256);
    juce::MidiBuffer midi;
    // Feeds the same decaying 60 Hz hit until learning finishes, giving up after 1500 blocks.
    for (int block = 0; block < 1500 && ! source.getEngine().getLearning().isLearned(); ++block)
    {
        for (int s = 0; s < 256; ++s)
        {
            const auto t = std::fmod ((block * 256 + s) / 48000.0, 0.4);
            buffer.setSample (0, s, (float) (0.7 * std::exp (-t / 0.04) * std::sin (juce::MathConstants<double>::twoPi * 60.0 * t)));
        }
        source.processBlock (buffer, midi);
    }
    // Calibration is switched off before saving, so the saved state carries it off.
    setParameter (source, "CALIBRATE", 0.0f);
    ASSERT_TRUE (source.getEngine().getLearning().isLearned());
    juce::MemoryBlock state;
    source.getStateInformation (state);

    HoopvaneAudioProcessor target;
    // The target is prepared at 44.1 kHz, unlike the source's 48 kHz, so the restored data must
    // serve another rate.
    target.prepareToPlay (44100.0, 256);
    target.setStateInformation (state.getData(), (int) state.getSize());

    size_t allocations = 0;
    juce::Random random (5);
    for (int block = 0; block < 64; ++block)
    {
        // The buffer is reused; only processBlock itself sits inside the counted scope.
        fillWithNoise (buffer, random);
        ScopedAllocationCount count;
        target.processBlock (buffer, midi);
        allocations += count.getCount();
    }
    EXPECT_EQ (allocations, 0u);
    EXPECT_TRUE (target.getEngine().getLearning().isLearned());
}
