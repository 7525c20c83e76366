// Feeds arbitrary bytes to the state restore of one prepared instance, processes a block and
// saves again: nothing may crash, the output must stay finite and the save must read back.
//
// With HOOPVANE_FUZZ_SEED_DIR set, it first writes real saves there as a seed corpus.
#include "processor/HoopvaneAudioProcessor.h"
#include "processor/state/StateBinary.h"
#include "processor/state/StateBlocks.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace
{
constexpr int blockSize = 64;

struct Harness
{
    juce::ScopedJuceInitialiser_GUI framework;
    HoopvaneAudioProcessor processor;
    juce::MemoryBlock baseline;
    juce::AudioBuffer<float> buffer { 2, blockSize };
    juce::MidiBuffer midi;

    Harness()
    {
        auto layout = processor.getBusesLayout();
        layout.inputBuses.getReference (0) = juce::AudioChannelSet::stereo();
        layout.outputBuses.getReference (0) = juce::AudioChannelSet::stereo();
        processor.setBusesLayout (layout);
        processor.prepareToPlay (48000.0, blockSize);
        processor.getStateInformation (baseline);
    }

    void processBlock()
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (c, i, 0.5f * std::sin (0.05f * (float) (i + 7 * c)));
        processor.processBlock (buffer, midi);
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < blockSize; ++i)
                if (! std::isfinite (buffer.getSample (c, i)))
                    std::abort(); // a state poisoned the audio
    }

    void saveAndReadBack()
    {
        juce::MemoryBlock saved;
        processor.getStateInformation (saved);
        if (hoopvane::state::parseStateBlob (saved.getData(), (int) saved.getSize()) == nullptr)
            std::abort(); // the plug-in wrote a state it cannot read
    }
};

Harness& harness()
{
    static Harness h;
    return h;
}

void writeSeed (const juce::File& dir, const juce::String& name, const juce::MemoryBlock& block)
{
    dir.getChildFile (name).replaceWithData (block.getData(), block.getSize());
}

/** Real saves: the default, a learned-looking instance with a partner, a group and profiles, and
    the same as an older version-1 document. */
void writeSeeds (const juce::File& dir)
{
    dir.createDirectory();
    auto& h = harness();
    writeSeed (dir, "default.state", h.baseline);

    auto doc = hoopvane::state::parseStateBlob (h.baseline.getData(), (int) h.baseline.getSize());
    doc->setAttribute ("instanceName", "Kick In");
    doc->setAttribute ("sameSourcePartner", "Kick Out");
    hoopvane::Fingerprint fp;
    fp.setBands ({ 0.4, 0.3, 0.1, 0.05, 0.05, 0.03, 0.03, 0.02, 0.01, 0.01 });
    fp.centroidHz = 300.0;
    fp.hitLevel = 0.4;
    fp.valid = true;
    auto* element = doc->createNewChildElement ("Fingerprint");
    element->setAttribute ("mode", 0);
    element->setAttribute ("isSnareBottom", 0);
    element->setAttribute ("data", hoopvane::state::encodeFingerprint (fp));
    element->createNewChildElement ("LearnedStatistics")->setAttribute ("crest", 3.0);
    hoopvane::BleedProfileData profile;
    profile.bandShape[2] = 0.7;
    profile.updateCount = 25;
    profile.ratioCount = 12;
    profile.ratioMean = 0.3;
    auto* bp = doc->getChildByName ("BleedProfiles")->createNewChildElement ("BP");
    bp->setAttribute ("name", "Snare Top");
    bp->setAttribute ("mode", 1);
    bp->setAttribute ("data", hoopvane::state::encodeProfile (profile));

    h.processor.setStateInformation (nullptr, 0);
    juce::MemoryBlock rich;
    hoopvane::state::writeStateBlob (*doc, rich);
    writeSeed (dir, "learned.state", rich);

    doc->setAttribute ("stateVersion", 1);
    juce::MemoryBlock older;
    hoopvane::state::writeStateBlob (*doc, older);
    writeSeed (dir, "version1.state", older);
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    harness();
    if (const char* dir = std::getenv ("HOOPVANE_FUZZ_SEED_DIR"))
        writeSeeds (juce::File (juce::String::fromUTF8 (dir)));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto& h = harness();
    h.processor.setStateInformation (h.baseline.getData(), (int) h.baseline.getSize());
    h.processor.setStateInformation (data, (int) std::min<std::size_t> (size, 0x7fffffff));
    h.processBlock();
    h.saveAndReadBack();
    return 0;
}
