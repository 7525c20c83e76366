#include "LatencyProbe.h"

#include "../PluginLoading.h"

#include <pluginterfaces/vst/ivstaudioprocessor.h>

namespace hoopvane::stress
{
namespace
{
constexpr int rangeParameterIndex = 1;
constexpr double longestExpectedDelaySeconds = 0.01;

void setDefaultsWithoutReduction (juce::AudioPluginInstance& plugin)
{
    const auto& parameters = plugin.getParameters();
    for (auto* parameter : parameters)
        parameter->setValue (parameter->getDefaultValue());
    parameters[rangeParameterIndex]->setValue (1.0f);
}

/** The index of the output's peak after an impulse at sample 0, or -1 when no clear peak
    came out within the longest delay the plug-in may have. */
int measureImpulseDelay (juce::AudioPluginInstance& plugin, double sampleRate, int maximumBlockSize)
{
    const int length = (int) (sampleRate * longestExpectedDelaySeconds) + 64;
    const int numChannels = std::max (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());
    juce::AudioBuffer<float> buffer (numChannels, maximumBlockSize);
    juce::MidiBuffer midi;

    int peakIndex = -1;
    float peak = 0.5f;
    for (int start = 0; start < length; start += maximumBlockSize)
    {
        buffer.clear();
        if (start == 0)
            for (int c = 0; c < plugin.getMainBusNumInputChannels(); ++c)
                buffer.setSample (c, 0, 1.0f);

        plugin.processBlock (buffer, midi);
        for (int i = 0; i < maximumBlockSize; ++i)
        {
            if (std::abs (buffer.getSample (0, i)) > peak)
            {
                peak = std::abs (buffer.getSample (0, i));
                peakIndex = start + i;
            }
        }
    }
    return peakIndex;
}

/** What the plug-in's IAudioProcessor answers now, as a VST3 host asks it after a preparation. */
int latencyReportedByPlugin (juce::AudioPluginInstance& plugin)
{
    auto* component = hoopvane::hosting::findVst3Component (plugin);
    Steinberg::Vst::IAudioProcessor* processor = nullptr;
    if (component == nullptr
        || component->queryInterface (Steinberg::Vst::IAudioProcessor::iid, (void**) &processor) != Steinberg::kResultOk
        || processor == nullptr)
        return -1;

    const auto latency = (int) processor->getLatencySamples();
    processor->release();
    return latency;
}

/** The latency the host holds once the plug-in's report of `expected` has travelled through
    both message loops, or what it holds after a second. */
int awaitReportedLatency (juce::AudioPluginInstance& plugin, int expected)
{
    const auto giveUpAt = juce::Time::getMillisecondCounter() + 1000;
    while (plugin.getLatencySamples() != expected && juce::Time::getMillisecondCounter() < giveUpAt)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
    return plugin.getLatencySamples();
}
} // namespace

LatencyCheck prepareAndCheckLatency (juce::AudioPluginInstance& plugin, double sampleRate, int maximumBlockSize)
{
    plugin.releaseResources();
    setDefaultsWithoutReduction (plugin);
    plugin.prepareToPlay (sampleRate, maximumBlockSize);

    LatencyCheck check;
    check.sampleRate = sampleRate;
    check.measured = measureImpulseDelay (plugin, sampleRate, maximumBlockSize);
    check.reportedByPlugin = latencyReportedByPlugin (plugin);
    check.heldByHost = awaitReportedLatency (plugin, check.reportedByPlugin);
    return check;
}
} // namespace hoopvane::stress
