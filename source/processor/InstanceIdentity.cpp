#include "InstanceIdentity.h"

#include <atomic>

namespace hoopvane
{
namespace
{
    std::atomic<bool> repeatable { false };
    std::atomic<juce::uint64> nextRepeatableId { 1 };

    juce::String repeatableId()
    {
        // Spread over all 32 digits, as a UUID would be, so nothing that hashes ids sees
        // unusually similar keys.
        const auto n = nextRepeatableId.fetch_add (1);
        juce::Random sequence ((juce::int64) n);
        return juce::String::toHexString (sequence.nextInt64()).paddedLeft ('0', 16)
               + juce::String::toHexString (sequence.nextInt64()).paddedLeft ('0', 16);
    }
} // namespace

juce::String makeInstanceId()
{
    return repeatable.load() ? repeatableId() : juce::Uuid().toString();
}

void useRepeatableInstanceIds()
{
    repeatable = true;
}
} // namespace hoopvane
