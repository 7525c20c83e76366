/*
 * A process-wide sample counter that one owning engine advances at each of its block ends. The
 * other engines watch it through their own Watch and claim it by compare-exchange once it is free
 * or has stood still for two of their blocks; release() frees it only while the caller still owns
 * it.
 */
#include "SharedClock.h"

namespace hoopvane
{
namespace
{
    SharedClock processClock; // static storage: zero at load
} // namespace

SharedClock& SharedClock::get() noexcept
{
    return processClock;
}

void SharedClock::advance (std::int32_t engineHash, int numSamples, Watch& watch) noexcept
{
    const auto key = ownerKey (engineHash);
    const auto currentOwner = owner.load (std::memory_order_acquire);

    if (currentOwner == key || tryTakeOver (currentOwner, key, watch))
    {
        // Keeping the value after this add lets the engine count stalls from its own last advance
        // if it later loses ownership.
        watch.lastSeen = clock.fetch_add (numSamples, std::memory_order_acq_rel) + numSamples;
        watch.stalledBlocks = 0;
    }
}

bool SharedClock::tryTakeOver (std::int32_t currentOwner, std::int32_t key, Watch& watch) noexcept
{
    const auto seen = now();
    // A clock that moved since this engine last looked has a live owner: the stall count restarts,
    // and only a free clock may be claimed.
    if (seen != watch.lastSeen)
    {
        watch.lastSeen = seen;
        watch.stalledBlocks = 0;
        if (currentOwner != 0)
            return false;
    }
    else if (currentOwner != 0 && ++watch.stalledBlocks < stalledBlocksBeforeTakeOver)
    {
        return false;
    }

    auto expected = currentOwner;
    // Fails if another engine changed the owner since it was read, so two engines that see the
    // same stall cannot both take the clock.
    return owner.compare_exchange_strong (expected, key, std::memory_order_acq_rel);
}

void SharedClock::release (std::int32_t engineHash) noexcept
{
    auto expected = ownerKey (engineHash);
    owner.compare_exchange_strong (expected, 0, std::memory_order_acq_rel);
}

void SharedClock::resetForTests() noexcept
{
    clock.store (0);
    owner.store (0);
}
} // namespace hoopvane
