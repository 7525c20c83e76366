#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace hoopvane::stress
{
/** What an impulse showed after a preparation, what the plug-in's VST3 processor reported and
    what the host holds once the report has reached it. */
struct LatencyCheck
{
    double sampleRate = 0.0;
    int measured = -1, reportedByPlugin = -1, heldByHost = -1;

    bool agrees() const noexcept { return measured >= 0 && reportedByPlugin == measured && heldByHost == measured; }
};

/** Prepares the instance again at `sampleRate` (released first), as a host does when its
    audio settings change, and checks the latency the host then reports against the delay of
    an impulse. The parameters return to their defaults with "RANGE" at 0 dB, so the gate
    cannot reduce and the impulse shows the plain look-ahead delay. [message thread] */
LatencyCheck prepareAndCheckLatency (juce::AudioPluginInstance& plugin, double sampleRate, int maximumBlockSize);
} // namespace hoopvane::stress
