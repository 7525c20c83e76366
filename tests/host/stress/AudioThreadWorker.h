#pragma once

#include "DrumHitSignal.h"
#include "StressInstance.h"

#include <thread>

namespace hoopvane::stress
{
/** What one audio thread did and saw. Read once the thread has stopped. */
struct AudioThreadCounts
{
    juce::int64 blocks = 0, parameterChanges = 0, bypassToggles = 0;
    /** In the plug-in's code: a fault. */
    juce::int64 allocations = 0, lockWaits = 0;
    /** On the lock of a JUCE parameter's listeners, which the framework's VST3 wrapper takes to
        deliver automation while the message thread may be notifying the same parameter. */
    juce::int64 parameterListenerLockWaits = 0;
    /** In JUCE's hosting code around the plug-in (its bypass switch asks for the message thread
        under a mutex), and glibc's lazy thread-local blocks of the loaded plug-in. */
    juce::int64 hostAllocations = 0, hostLockWaits = 0, dynamicLinkerAllocations = 0;
    juce::int64 badSamples = 0;
    /** The first sample outside [-4, 4] or not finite, with where it was. */
    juce::String firstBadSample;

    AudioThreadCounts& operator+= (const AudioThreadCounts& other);
};

/** An audio thread of a host: it runs its instances one after the other in blocks of 1 to
    8192 samples, automates random parameters between the parts of a block through the host's
    parameter objects, switches the plug-in's bypass and the host's own bypass, and checks
    every output sample. Allocations and lock waits are counted in the process calls, and
    blamed on the plug-in when its code is on the stack (CodeUnderTest.h). */
class AudioThreadWorker
{
public:
    AudioThreadWorker (std::vector<StressInstance*> instances, juce::int64 seed);
    ~AudioThreadWorker();

    void start();
    void stop();
    const AudioThreadCounts& getCounts() const noexcept { return counts; }

    static constexpr int maximumBlockSize = 8192;

private:
    struct Slot
    {
        StressInstance* instance;
        juce::Array<juce::AudioProcessorParameter*> parameters;
        juce::AudioProcessorParameter* bypass;
        DrumHitSignal signal;
        bool hostBypassing = false;
    };

    void run();
    void processHostBlock (Slot& slot);
    int pickBlockSize (int maximum) noexcept;
    void automate (Slot& slot) noexcept;
    void toggleBypass (Slot& slot) noexcept;
    void process (Slot& slot, int start, int numSamples) noexcept;
    void checkOutput (const Slot& slot, int start, int numSamples) noexcept;

    std::vector<Slot> slots;
    juce::Random random;
    juce::AudioBuffer<float> buffer { 4, maximumBlockSize };
    juce::MidiBuffer midi;
    std::atomic<bool> stopRequested { false };
    std::thread thread;
    AudioThreadCounts counts;
};
} // namespace hoopvane::stress
