/*
 * Loads the two plug-ins of the side-by-side comparison and sets them up. Each one is loaded,
 * given one mono input bus (with any further input buses disabled) and one mono output bus, and
 * prepared. Only after that does it receive named parameter values from a fixed table. Every
 * parameter set this way is recorded in the LoadedPlugin for describeSettings. Before its table is
 * applied, Hoopvane is also learned: its Learn parameter is switched on over a passage and off
 * again, and its saved state must then hold a Fingerprint. Every failure along the way throws
 * std::runtime_error.
 */
#include "SideBySidePlugins.h"

#include "PluginLoading.h"

#include <stdexcept>

namespace hoopvane::bench
{
namespace
{
    // A parameter name as the plug-in reports it, and a value in that parameter's own text form.
    struct Setting
    {
        const char* name;
        const char* text;
    };

    const Setting plainGateSettings[] = {
        { "Sidechain lookahead", "5" },
        { "High-pass filter mode", "12 dB/oct" },
        { "High-pass filter frequency", "60" },
        { "Low-pass filter mode", "12 dB/oct" },
        { "Low-pass filter frequency", "6000" },
    };

    const Setting hoopvaneSettings[] = {
        { "Link", "On" },
        { "Attack", "0.5" },
        { "LF Tight", "-12" },
        { "Res Gain", "6" },
        { "HPF Freq", "60" },
        { "HPF Slope", "24" },
        { "LPF Freq", "9000" },
        { "LPF Slope", "24" },
    };

    // A linear search that compares each parameter's name, truncated to 64 characters, with
    // `name`. If none matches, it throws with the plug-in's name and the quoted name.
    juce::AudioProcessorParameter& parameterNamed (juce::AudioPluginInstance& plugin, const juce::String& name)
    {
        for (auto* parameter : plugin.getParameters())
            if (parameter->getName (64) == name)
                return *parameter;
        throw std::runtime_error ((plugin.getName() + " has no parameter " + name.quoted()).toStdString());
    }

    // The array size is a template argument, so the setting tables can be passed directly.
    template <size_t n>
    void apply (LoadedPlugin& plugin, const Setting (&settings)[n])
    {
        for (const auto& setting : settings)
        {
            auto& parameter = parameterNamed (*plugin.instance, setting.name);
            // getValueForText turns text such as "60" into the normalised 0 … 1 value that
            // setValueNotifyingHost takes.
            parameter.setValueNotifyingHost (parameter.getValueForText (setting.text));
            // Recorded so that describeSettings can later report the value the plug-in actually
            // holds.
            plugin.setParameters.push_back (&parameter);
        }
    }

    // Returns the instance unchanged when it is not null. Otherwise it throws "what: error".
    template <typename Instance>
    Instance checked (Instance instance, const juce::String& error, const char* what)
    {
        if (instance == nullptr)
            throw std::runtime_error (juce::String (what + juce::String (": ") + error).toStdString());
        return instance;
    }

    void prepareMono (juce::AudioPluginInstance& plugin, double sampleRate, int blockSize)
    {
        juce::AudioProcessor::BusesLayout mono;
        // The first input bus is mono and every other input bus is disabled. Only one output bus
        // is given.
        for (int bus = 0; bus < plugin.getBusCount (true); ++bus)
            mono.inputBuses.add (bus == 0 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::disabled());
        mono.outputBuses.add (juce::AudioChannelSet::mono());
        if (! plugin.setBusesLayout (mono))
            throw std::runtime_error ((plugin.getName() + " does not take a mono track without side chain").toStdString());
        // Runs before apply sets anything, so preparing cannot reset the settings.
        plugin.prepareToPlay (sampleRate, blockSize);
    }

    void play (juce::AudioPluginInstance& plugin, const std::vector<float>& track, int blockSize)
    {
        // The buffer has as many channels as the wider side. Only channel 0 gets the track; the
        // other channels stay cleared on every block.
        juce::AudioBuffer<float> buffer (std::max (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels()), blockSize);
        juce::MidiBuffer midi;
        // Only whole blocks are played and any trailing remainder is dropped. Eight seconds at 48
        // kHz is 384000 samples, which is exactly 750 blocks of 512.
        for (size_t start = 0; start + (size_t) blockSize <= track.size(); start += (size_t) blockSize)
        {
            buffer.clear();
            buffer.copyFrom (0, 0, track.data() + start, blockSize);
            plugin.processBlock (buffer, midi);
        }
    }

    /** Whether the plug-in's saved state holds a learned drum: the VST3 host wraps the plug-in's
        own document, which has a "Fingerprint" element once learning completed. */
    bool stateHoldsLearnedDrum (juce::AudioPluginInstance& plugin)
    {
        juce::MemoryBlock hostState;
        plugin.getStateInformation (hostState);
        // The host's XML has an IComponent element, whose text is the base64 of the plug-in's own
        // binary state.
        const auto hostXml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
        const auto* component = hostXml != nullptr ? hostXml->getChildByName ("IComponent") : nullptr;
        if (component == nullptr)
            return false;

        juce::MemoryBlock componentState;
        componentState.fromBase64Encoding (component->getAllSubText());
        const auto document = juce::AudioProcessor::getXmlFromBinary (componentState.getData(), (int) componentState.getSize());
        // Returns false when either layer fails to parse as well as when there is no Fingerprint
        // element.
        return document != nullptr && document->getChildByName ("Fingerprint") != nullptr;
    }
} // namespace

// Each recorded parameter appears as its name, current value text and trimmed label, joined by
// commas and prefixed with `state`, e.g. "learned, ".
juce::String describeSettings (const LoadedPlugin& plugin)
{
    juce::StringArray settings;
    for (const auto* parameter : plugin.setParameters)
        settings.add (parameter->getName (64) + " " + parameter->getCurrentValueAsText() + parameter->getLabel().trim());
    return plugin.state + settings.joinIntoString (", ");
}

LoadedPlugin loadPlainGate (double sampleRate, int blockSize)
{
    // Created once on the first call and reused by every later load.
    static const auto format = hosting::createLv2FormatWithoutUserBundles();
    juce::String error;
    LoadedPlugin plugin { checked (hosting::loadLv2 (*format, "http://lsp-plug.in/plugins/lv2/gate_mono", sampleRate, blockSize, error), error, "LSP Gate Mono"), {}, {} };
    prepareMono (*plugin.instance, sampleRate, blockSize);
    apply (plugin, plainGateSettings);
    return plugin;
}

LoadedPlugin loadLearnedHoopvane (double sampleRate, int blockSize, const std::vector<float>& learningTrack)
{
    juce::String error;
    // The state text "learned, " is what describeSettings puts in front of the settings.
    LoadedPlugin plugin { checked (hosting::loadVst3 (juce::File (HOOPVANE_VST3_BUNDLE), sampleRate, blockSize, error), error, "Hoopvane"), {}, "learned, " };
    auto& instance = *plugin.instance;
    prepareMono (instance, sampleRate, blockSize);

    // As an engineer learns a track: "LEARN" on over a passage of hits, then off again.
    auto& learn = parameterNamed (instance, "Learn");
    learn.setValueNotifyingHost (1.0f);
    play (instance, learningTrack, blockSize);
    learn.setValueNotifyingHost (0.0f);
    // One silent block is processed with Learn off before the saved state is inspected.
    play (instance, std::vector<float> ((size_t) blockSize), blockSize);
    if (! stateHoldsLearnedDrum (instance))
        throw std::runtime_error ("Hoopvane did not learn the drum from the learning passage");

    // The comparison settings go on only after learning, so they do not affect what was learned.
    apply (plugin, hoopvaneSettings);
    return plugin;
}
} // namespace hoopvane::bench
