// Every input the state fuzzer once crashed on (tests/plugin/state/fuzz-regressions) is restored
// the way the fuzzer restores it, so a fixed crash stays fixed without running the fuzzer.
#include "StateTestSupport.h"

using namespace statetest;

namespace
{
// Every file directly in the folder, sorted so failures come in the same order on each run;
// subfolders are not searched and links are not followed.
std::vector<juce::File> regressionInputs()
{
    const juce::File folder (HOOPVANE_FUZZ_REGRESSIONS_DIR);
    auto files = folder.findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no);
    files.sort();
    return { files.begin(), files.end() };
}

// Runs one block of a steady stereo sine, the second channel offset by 7 samples, and reports
// whether every output sample is finite, catching NaN or infinity that a restored state could
// produce.
bool processStereoIsFinite (HoopvaneAudioProcessor& p, int blockSize)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < blockSize; ++i)
            buffer.setSample (c, i, 0.5f * std::sin (0.05f * (float) (i + 7 * c)));
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < blockSize; ++i)
            if (! std::isfinite (buffer.getSample (c, i)))
                return false;
    return true;
}
} // namespace

TEST_F (StateTest, FuzzRegressionInputsRestoreProcessAndSaveAgain)
{
    const auto inputs = regressionInputs();
    ASSERT_FALSE (inputs.empty()) << "the regression folder is missing: " << HOOPVANE_FUZZ_REGRESSIONS_DIR;

    constexpr int blockSize = 64;
    HoopvaneAudioProcessor p;
    auto layout = p.getBusesLayout();
    layout.inputBuses.getReference (0) = juce::AudioChannelSet::stereo();
    layout.outputBuses.getReference (0) = juce::AudioChannelSet::stereo();
    ASSERT_TRUE (p.setBusesLayout (layout));
    p.prepareToPlay (48000.0, blockSize);
    const auto baseline = save (p);

    for (const auto& file : inputs)
    {
        SCOPED_TRACE (file.getFileName().toStdString());
        juce::MemoryBlock input;
        ASSERT_TRUE (file.loadFileAsData (input));

        // Each input starts from the baseline state, so whatever one file left behind cannot hide
        // or cause a failure in the next.
        load (p, baseline);
        load (p, input);
        EXPECT_TRUE (processStereoIsFinite (p, blockSize));
        EXPECT_NE (document (save (p)), nullptr) << "the plug-in wrote a state it cannot read";
    }
}
