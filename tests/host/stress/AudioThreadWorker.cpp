/*
 * Runs the audio side of the stress host: each worker owns a fixed set of instances and loops on
 * its own thread until stopped, processing a block for every instance whose claimForAudio
 * succeeds. A block is filled with a test signal, split into one to four calls, and parameter or
 * bypass automation lands before each call. Allocations and lock waits are counted only around the
 * plug-in calls, and every output sample is checked. The totals of all workers are summed with
 * operator+=.
 */
#include "AudioThreadWorker.h"

#include "support/AllocationCounter.h"
#include "support/LockWaitCounter.h"

namespace hoopvane::stress
{
namespace
{
// Output samples that are not finite or exceed +-4 count as bad.
constexpr float outputLimit = 4.0f;
constexpr int maximumPartsPerBlock = 4;
} // namespace

AudioThreadCounts& AudioThreadCounts::operator+= (const AudioThreadCounts& other)
{
    blocks += other.blocks;
    parameterChanges += other.parameterChanges;
    bypassToggles += other.bypassToggles;
    allocations += other.allocations;
    lockWaits += other.lockWaits;
    parameterListenerLockWaits += other.parameterListenerLockWaits;
    hostAllocations += other.hostAllocations;
    hostLockWaits += other.hostLockWaits;
    dynamicLinkerAllocations += other.dynamicLinkerAllocations;
    // Only the first summand that had bad samples supplies the description; later ones never
    // overwrite it.
    if (badSamples == 0)
        firstBadSample = other.firstBadSample;
    badSamples += other.badSamples;
    return *this;
}

AudioThreadWorker::AudioThreadWorker (std::vector<StressInstance*> instances, juce::int64 seed)
    : random (seed)
{
    for (auto* instance : instances)
        slots.push_back ({ instance, instance->plugin->getParameters(), instance->plugin->getBypassParameter(), {}, false });
    // Room for events is reserved here, before the thread starts, so the buffer need not grow
    // inside the counted calls.
    midi.ensureSize (1024);
}

AudioThreadWorker::~AudioThreadWorker() { stop(); }

void AudioThreadWorker::start()
{
    thread = std::thread ([this] { run(); });
}

void AudioThreadWorker::stop()
{
    // run() checks the flag once per pass over the slots, so join waits for at most one pass; a
    // second call, as from the destructor, finds the thread no longer joinable.
    stopRequested = true;
    if (thread.joinable())
        thread.join();
}

void AudioThreadWorker::run()
{
    while (! stopRequested)
    {
        bool processedAny = false;
        for (auto& slot : slots)
        {
            // A claim fails while the message thread pauses or prepares that instance again; the
            // instance is then skipped for this pass.
            if (slot.instance->claimForAudio())
            {
                processHostBlock (slot);
                processedAny = true;
            }
        }

        // Every instance of this thread is being prepared again: nothing to do meanwhile.
        if (! processedAny)
            std::this_thread::yield();
    }
}

void AudioThreadWorker::processHostBlock (Slot& slot)
{
    auto& plugin = *slot.instance->plugin;
    const int numSamples = pickBlockSize (slot.instance->maximumBlockSize);
    const int numChannels = std::max (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());
    slot.signal.fill (buffer, plugin.getMainBusNumInputChannels(), numChannels, 0, numSamples, random);

    // The host's automation lands between the parts of the block, each part its own call.
    const int numParts = 1 + random.nextInt (maximumPartsPerBlock);
    for (int part = 0, start = 0; part < numParts && start < numSamples; ++part)
    {
        // The last part always ends at numSamples, and earlier ends may equal start, so empty
        // calls happen. With 100 samples and three parts, a first end of 100 stops the loop after
        // one part.
        const int end = part == numParts - 1 ? numSamples : start + random.nextInt (numSamples - start + 1);
        automate (slot);
        process (slot, start, end - start);
        start = end;
    }
    ++counts.blocks;
}

// nextInt (maximum) gives 0 to maximum - 1, so the result lies in 1 to maximum.
int AudioThreadWorker::pickBlockSize (int maximum) noexcept
{
    // The smallest and the largest block a host may send come up often, the rest at random.
    switch (random.nextInt (8))
    {
        case 0: return 1;
        case 1: return maximum;
        default: return 1 + random.nextInt (maximum);
    }
}

void AudioThreadWorker::automate (Slot& slot) noexcept
{
    if (random.nextInt (2) == 0)
    {
        for (int n = 1 + random.nextInt (3); --n >= 0;)
        {
            auto* parameter = slot.parameters[random.nextInt (slot.parameters.size())];
            // BYPASS changes only through toggleBypass, so they are counted as bypass toggles
            // rather than parameter changes.
            if (parameter != slot.bypass)
            {
                parameter->setValue (random.nextFloat());
                ++counts.parameterChanges;
            }
        }
    }

    // Roughly one automation point in forty toggles bypass.
    if (random.nextInt (40) == 0)
        toggleBypass (slot);
}

void AudioThreadWorker::toggleBypass (Slot& slot) noexcept
{
    // Mostly the plug-in's BYPASS as automation; sometimes the host's bypass, which calls
    // processBlockBypassed and sets the same parameter itself.
    if (random.nextInt (4) == 0)
        slot.hostBypassing = ! slot.hostBypassing;
    else
        slot.bypass->setValue (slot.bypass->getValue() >= 0.5f ? 0.0f : 1.0f);
    ++counts.bypassToggles;
}

void AudioThreadWorker::process (Slot& slot, int start, int numSamples) noexcept
{
    auto& plugin = *slot.instance->plugin;
    const int numChannels = std::max (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());
    // The part views the shared buffer's channels from offset start without copying, so
    // checkOutput reads the plug-in's output from buffer at the same offset.
    juce::AudioBuffer<float> part (buffer.getArrayOfWritePointers(), numChannels, start, numSamples);
    {
        const ScopedAllocationCount allocations;
        const ScopedLockWaitCount lockWaits;
        if (slot.hostBypassing)
            plugin.processBlockBypassed (part, midi);
        else
            plugin.processBlock (part, midi);
        // Excused allocations still count against the plug-in, whereas excused lock waits are kept
        // apart as waits on the parameter listener lock.
        counts.allocations += (juce::int64) (allocations.getCount() + allocations.getExcusedCount());
        counts.hostAllocations += (juce::int64) allocations.getCountElsewhere();
        counts.dynamicLinkerAllocations += (juce::int64) allocations.getDynamicLinkerCount();
        counts.lockWaits += (juce::int64) lockWaits.getCount();
        counts.parameterListenerLockWaits += (juce::int64) lockWaits.getExcusedCount();
        counts.hostLockWaits += (juce::int64) lockWaits.getCountElsewhere();
    }
    // Advanced after each part, so the next part's play position follows on.
    slot.instance->playHead.advance (numSamples);
    checkOutput (slot, start, numSamples);
}

void AudioThreadWorker::checkOutput (const Slot& slot, int start, int numSamples) noexcept
{
    const auto& plugin = *slot.instance->plugin;
    for (int c = 0; c < plugin.getTotalNumOutputChannels(); ++c)
    {
        for (int i = start; i < start + numSamples; ++i)
        {
            const auto x = buffer.getSample (c, i);
            if (std::isfinite (x) && std::abs (x) <= outputLimit)
                continue;

            // Post-increment: only the first bad sample writes its description.
            if (counts.badSamples++ == 0)
                counts.firstBadSample << x << " on channel " << c << " after " << counts.blocks << " blocks at "
                                      << slot.instance->sampleRate << " Hz";
        }
    }
}
} // namespace hoopvane::stress
