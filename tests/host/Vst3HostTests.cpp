#include "PluginLoading.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstunits.h>

namespace
{
const juce::File bundle { HOOPVANE_VST3_BUNDLE };

std::unique_ptr<juce::AudioPluginInstance> loadHoopvane (juce::PluginDescription* descriptionOut = nullptr)
{
    juce::String error;
    auto instance = hoopvane::hosting::loadVst3 (bundle, 48000.0, 512, error, descriptionOut);
    EXPECT_TRUE (error.isEmpty()) << error;
    return instance;
}

/** Lets the host's message loop deliver what the plug-in reported, such as a latency change. */
void pumpMessages()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
}

/** The first program name of the plug-in's VST3 program list, as a host's preset menu reads it. */
juce::String firstProgramName (juce::AudioPluginInstance& plugin)
{
    auto* component = hoopvane::hosting::findVst3Component (plugin);
    if (component == nullptr)
        return {};

    Steinberg::Vst::IUnitInfo* units = nullptr;
    if (component->queryInterface (Steinberg::Vst::IUnitInfo::iid, (void**) &units) != Steinberg::kResultOk || units == nullptr)
        return {};

    juce::String name;
    Steinberg::Vst::ProgramListInfo list {};
    if (units->getProgramListCount() > 0 && units->getProgramListInfo (0, list) == Steinberg::kResultOk && list.programCount > 0)
    {
        Steinberg::Vst::String128 text {};
        if (units->getProgramName (list.id, 0, text) == Steinberg::kResultOk)
            name = juce::String (juce::CharPointer_UTF16 ((const juce::CharPointer_UTF16::CharType*) text));
    }
    units->release();
    return name;
}

juce::AudioProcessor::BusesLayout layout (juce::AudioChannelSet main, juce::AudioChannelSet sideChain)
{
    juce::AudioProcessor::BusesLayout l;
    l.inputBuses.add (main);
    l.inputBuses.add (sideChain);
    l.outputBuses.add (main);
    return l;
}
} // namespace

TEST (Vst3Host, FindsOneEffectWithTheProductIdentity)
{
    ASSERT_TRUE (bundle.isDirectory()) << bundle.getFullPathName();
    juce::PluginDescription description;
    ASSERT_NE (loadHoopvane (&description), nullptr);

    EXPECT_EQ (description.name, "Hoopvane");
    EXPECT_EQ (description.manufacturerName, "Tarvex");
    EXPECT_EQ (description.version, "1.0.0");
    EXPECT_EQ (description.category, "Fx|Drum|Dynamics|Mono|Tools");
    EXPECT_FALSE (description.isInstrument);
}

TEST (Vst3Host, ExposesTheParametersFirstAndInOrder)
{
    auto plugin = loadHoopvane();
    ASSERT_NE (plugin, nullptr);

    const char* names[] = { "Sensitivity", "Range", "Sustain", "Attack", "Boost Freq", "Cut Freq", "Res Gain", "Res Mode", "Mode", "Bypass", "Context", "Ghost Mode", "Reject Low", "Reject Mid", "Reject High", "Listen", "Learn", "SC Source", "Link", "Stick Type", "Beater Type", "Wire Type", "LF Tight", "Snare Position", "Sustain Test", "HPF Freq", "HPF Slope", "LPF Freq", "LPF Slope" };

    const auto& parameters = plugin->getParameters();
    ASSERT_GE (parameters.size(), 29);
    for (int i = 0; i < 29; ++i)
        EXPECT_EQ (parameters[i]->getName (64), names[i]) << "index " << i;
}

TEST (Vst3Host, ParameterValuesSurviveSetAndGet)
{
    auto plugin = loadHoopvane();
    ASSERT_NE (plugin, nullptr);
    auto* sensitivity = plugin->getParameters()[0];
    auto* range = plugin->getParameters()[1];

    sensitivity->setValueNotifyingHost (0.3f);
    range->setValueNotifyingHost (0.5f);
    EXPECT_NEAR (sensitivity->getValue(), 0.3f, 1e-6f);
    EXPECT_NEAR (range->getValue(), 0.5f, 1e-6f);
    EXPECT_EQ (range->getText (range->getValue(), 32), "-15.0");
}

TEST (Vst3Host, HasANamedProgramAndAnEditor)
{
    auto plugin = loadHoopvane();
    ASSERT_NE (plugin, nullptr);
    EXPECT_EQ (firstProgramName (*plugin), "Default");
    EXPECT_TRUE (plugin->hasEditor());
    EXPECT_EQ (plugin->getTailLengthSeconds(), 0.5);
}

TEST (Vst3Host, AcceptsOnlyTheSupportedBusArrangements)
{
    auto plugin = loadHoopvane();
    ASSERT_NE (plugin, nullptr);
    using Set = juce::AudioChannelSet;

    EXPECT_TRUE (plugin->setBusesLayout (layout (Set::stereo(), Set::mono())));
    EXPECT_TRUE (plugin->setBusesLayout (layout (Set::mono(), Set::stereo())));
    EXPECT_FALSE (plugin->setBusesLayout (layout (Set::mono(), Set::create5point1())));

    juce::AudioProcessor::BusesLayout stereoInMonoOut = layout (Set::stereo(), Set::mono());
    stereoInMonoOut.outputBuses.getReference (0) = Set::mono();
    EXPECT_FALSE (plugin->setBusesLayout (stereoInMonoOut));
}

TEST (Vst3Host, ReportsLatencyAndDelaysAudioByIt)
{
    auto plugin = loadHoopvane();
    ASSERT_NE (plugin, nullptr);

    // "RANGE" 0 dB: the gate cannot reduce, so the impulse shows the plain look-ahead delay.
    plugin->getParameters()[1]->setValueNotifyingHost (1.0f);
    plugin->prepareToPlay (44100.0, 256);
    pumpMessages();
    EXPECT_EQ (plugin->getLatencySamples(), 45);
    plugin->releaseResources();

    plugin->prepareToPlay (48000.0, 256);
    pumpMessages();
    ASSERT_EQ (plugin->getLatencySamples(), 48);

    juce::AudioBuffer<float> buffer (plugin->getTotalNumInputChannels(), 256);
    buffer.clear();
    buffer.setSample (0, 10, 1.0f);
    juce::MidiBuffer midi;
    plugin->processBlock (buffer, midi);

    int peakIndex = -1;
    float peak = 0.0f;
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        if (std::abs (buffer.getSample (0, i)) > peak)
            peak = std::abs (buffer.getSample (0, peakIndex = i));

    EXPECT_EQ (peakIndex, 10 + 48);
    EXPECT_NEAR (peak, 1.0f, 0.01f);
    plugin->releaseResources();
}

// The host's bypass button drives the plug-in's own "BYPASS": one parameter, not a second one added
// by the wrapper, and switching it fades to the dry input delayed by the latency, without a step.
TEST (Vst3Host, HostBypassIsThePluginsOwnClickFreeBypass)
{
    auto plugin = loadHoopvane();
    ASSERT_NE (plugin, nullptr);

    const auto& parameters = plugin->getParameters();
    EXPECT_EQ (parameters.size(), 29);
    auto* bypass = plugin->getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    EXPECT_EQ (bypass, parameters[9]);
    EXPECT_EQ (std::count_if (parameters.begin(), parameters.end(), [] (auto* p) { return p->getName (64) == "Bypass"; }), 1);

    constexpr int blockSize = 256, latency = 48, numBlocks = 8, switchBlock = 4;
    // "HPF Freq" 20 kHz at "HPF Slope" 24 dB/oct: the processed 100 Hz tone is nearly silent, so
    // a hard switch to the dry tone would jump by up to its full amplitude.
    parameters[25]->setValueNotifyingHost (1.0f);
    parameters[26]->setValueNotifyingHost (1.0f);
    plugin->prepareToPlay (48000.0, blockSize);

    const auto input = [] (int n) { return 0.5f * std::sin (juce::MathConstants<float>::twoPi * 100.0f * (float) n / 48000.0f); };
    std::vector<float> output;
    juce::AudioBuffer<float> buffer (plugin->getTotalNumInputChannels(), blockSize);
    juce::MidiBuffer midi;
    for (int block = 0; block < numBlocks; ++block)
    {
        if (block == switchBlock)
            bypass->setValueNotifyingHost (1.0f);

        buffer.clear();
        for (int i = 0; i < blockSize; ++i)
            buffer.setSample (0, i, input (block * blockSize + i));
        plugin->processBlock (buffer, midi);
        output.insert (output.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
    }
    plugin->releaseResources();

    const auto switchAt = (size_t) (switchBlock * blockSize);
    const auto peakBeforeSwitch = std::abs (*std::max_element (output.begin() + (long) switchAt - blockSize, output.begin() + (long) switchAt, [] (float a, float b) { return std::abs (a) < std::abs (b); }));
    ASSERT_LT (peakBeforeSwitch, 0.05f) << "the filter did not remove the tone";

    // The largest step of the delayed tone itself is 2 pi 100 / 48000 * 0.5 = 0.0065.
    float largestStep = 0.0f;
    for (size_t n = switchAt; n < output.size(); ++n)
        largestStep = std::max (largestStep, std::abs (output[n] - output[n - 1]));
    EXPECT_LT (largestStep, 0.01f);

    for (auto n = output.size() - blockSize; n < output.size(); ++n)
        ASSERT_FLOAT_EQ (output[n], input ((int) n - latency)) << n;
}

namespace
{
/** The host's saved state with the plug-in's component state replaced by `componentState`. */
juce::MemoryBlock hostStateWithComponentState (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& componentState)
{
    juce::MemoryBlock hostState;
    plugin.getStateInformation (hostState);
    auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    if (xml == nullptr || xml->getChildByName ("IComponent") == nullptr)
        return {};

    auto* component = xml->getChildByName ("IComponent");
    component->deleteAllTextElements();
    component->addTextElement (componentState.toBase64Encoding());
    juce::MemoryBlock result;
    juce::AudioProcessor::copyXmlToBinary (*xml, result);
    return result;
}

bool processesFiniteAudio (juce::AudioPluginInstance& plugin)
{
    plugin.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    for (int i = 0; i < 256; ++i)
        buffer.setSample (0, i, std::sin ((float) i * 0.1f));
    juce::MidiBuffer midi;
    plugin.processBlock (buffer, midi);
    plugin.releaseResources();
    for (int i = 0; i < 256; ++i)
        if (! std::isfinite (buffer.getSample (0, i)))
            return false;
    return true;
}
} // namespace

// The framework's wrapper reads a private-data trailer at the end of every state. One that
// claims more private bytes than the state holds made its size arithmetic wrap around and hand
// the plug-in a length past the end of the data: such a state is now ignored.
TEST (Vst3Host, StateWithALyingPrivateTrailerIsIgnored)
{
    auto plugin = loadHoopvane();
    ASSERT_NE (plugin, nullptr);
    plugin->getParameters()[0]->setValueNotifyingHost (0.25f);

    // 2^32 - 1000 once made the wrapper pass a length of 997 bytes for these 28.
    const juce::uint64 claimedSizes[] = { 6, 7, 8, 100, 4096, 0x7fffffffu, 0xfffffc18u, 0xffffffffu, 0x8000000000000000u, ~(juce::uint64) 0 };
    for (const auto claimed : claimedSizes)
    {
        juce::MemoryOutputStream state; // 28 bytes: five of state, then the trailer
        state.write ("VC2!\x01", 5);
        state.writeInt64 ((juce::int64) claimed);
        state << "JUCEPrivateData";
        ASSERT_EQ (state.getDataSize(), 28u);

        const auto hostState = hostStateWithComponentState (*plugin, state.getMemoryBlock());
        ASSERT_GT (hostState.getSize(), 0u);
        plugin->setStateInformation (hostState.getData(), (int) hostState.getSize());
        EXPECT_NEAR (plugin->getParameters()[0]->getValue(), 0.25f, 1e-6f) << claimed;
    }
    EXPECT_TRUE (processesFiniteAudio (*plugin));
}

// Whatever a host set meanwhile (a switch at 0.3 still means "off", so the framework alone
// would skip it), restoring a state brings back exactly the values it saved, and the state.
TEST (Vst3Host, RestoringAStateBringsEveryParameterBackToItsSavedValue)
{
    auto plugin = loadHoopvane();
    ASSERT_NE (plugin, nullptr);
    auto parameters = plugin->getParameters();

    juce::MemoryBlock saved;
    plugin->getStateInformation (saved);
    std::vector<float> original;
    for (auto* p : parameters)
        original.push_back (p->getValue());

    juce::Random random (11);
    for (int i = 0; i < parameters.size(); ++i)
    {
        parameters[i]->setValue (random.nextFloat());
        plugin->setStateInformation (saved.getData(), (int) saved.getSize());
        for (int j = 0; j < parameters.size(); ++j)
            ASSERT_NEAR (parameters[j]->getValue(), original[(size_t) j], 1e-6f) << parameters[j]->getName (64);
    }

    juce::MemoryBlock again;
    plugin->getStateInformation (again);
    EXPECT_EQ (again, saved);
}
