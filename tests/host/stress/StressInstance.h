#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace hoopvane::stress
{
/** A transport that plays from the start and is moved on by the audio thread after each block,
    so the plug-in sees the sample positions a host's playing transport gives it. */
class RollingPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo position;
        position.setIsPlaying (true);
        position.setTimeInSamples (samples.load (std::memory_order_relaxed));
        position.setBpm (120.0);
        return position;
    }

    /** [audio thread] */
    void advance (int numSamples) noexcept { samples.fetch_add (numSamples, std::memory_order_relaxed); }

private:
    std::atomic<juce::int64> samples { 0 };
};

/** One loaded instance of the plug-in, and who may call it: its audio thread, or the message
    thread once the audio thread has let go of it (to prepare it again at another rate). State
    saves and restores and editors do not pause it, as in a host during playback. */
struct StressInstance
{
    enum class Access
    {
        audioThread,
        pauseRequested,
        paused
    };

    /** [audio thread] True when the instance may be processed now; answers a pause request. */
    bool claimForAudio() noexcept
    {
        auto expected = Access::pauseRequested;
        if (access.compare_exchange_strong (expected, Access::paused))
            return false;
        return expected == Access::audioThread;
    }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
    RollingPlayHead playHead;
    std::atomic<Access> access { Access::audioThread };

    // Changed by the message thread only while paused.
    double sampleRate = 48000.0;
    int maximumBlockSize = 512;
};
} // namespace hoopvane::stress
