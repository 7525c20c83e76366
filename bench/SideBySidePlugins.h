#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

/** The two plug-ins the side-by-side benchmark compares, loaded and set up as an engineer would
    use them on a tom track. Each loader throws std::runtime_error when it cannot. */
namespace hoopvane::bench
{
struct LoadedPlugin
{
    std::unique_ptr<juce::AudioPluginInstance> instance;
    /** The parameters set here: JUCE's LV2 host puts them back to their defaults when it prepares
        the plug-in again, so the loaders prepare first and a prepared plug-in is not prepared again. */
    std::vector<juce::AudioProcessorParameter*> setParameters;
    juce::String state;
};

/** The set parameters as the plug-in reports them now, for the record. */
juce::String describeSettings (const LoadedPlugin& plugin);

/** LSP Gate Mono from the system's LV2 folder, prepared for `blockSize`: 5 ms look-ahead,
    side-chain high-pass at 60 Hz and low-pass at 6 kHz (12 dB/oct each); everything else at its
    defaults. */
LoadedPlugin loadPlainGate (double sampleRate, int blockSize);

/** Hoopvane's built VST3 on a mono track, prepared for `blockSize`, learned from `learningTrack` with "LEARN" on, then with
    "LINK" on, "ATTACK" 0.5, "LF TIGHT" -12 dB, "RES GAIN" +6 dB and both output filters at
    24 dB/oct (60 Hz and 9 kHz). */
LoadedPlugin loadLearnedHoopvane (double sampleRate, int blockSize, const std::vector<float>& learningTrack);
} // namespace hoopvane::bench
