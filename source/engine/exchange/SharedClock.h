#pragma once

#include <atomic>
#include <cstdint>

namespace hoopvane
{
/** The sample clock that all instances of the process share, so that hit events from one
    instance can be aged by another.

    The clock must advance once per processing cycle, not once per instance: one engine owns
    it and advances it by its block length; when the owner stops (bypassed, removed, its track
    frozen) another engine takes over after seeing the clock stand still for two of its own
    blocks. Static storage, zero at load; lock-free. */
class SharedClock
{
public:
    /** What one engine remembers between its blocks to notice a stalled owner. */
    struct Watch
    {
        std::int64_t lastSeen = -1;
        int stalledBlocks = 0;
    };

    static SharedClock& get() noexcept;

    std::int64_t now() const noexcept { return clock.load (std::memory_order_acquire); }

    /** Block end of one engine: advances the clock by `numSamples` when this engine owns it,
        or takes it over when the owner has stalled. [audio thread] */
    void advance (std::int32_t engineHash, int numSamples, Watch& watch) noexcept;

    /** The engine stops processing: another may own the clock at once. */
    void release (std::int32_t engineHash) noexcept;

    /** Tests only. */
    void resetForTests() noexcept;

private:
    static constexpr int stalledBlocksBeforeTakeOver = 2;

    /** 0 marks a free clock, so a hash of 0 owns it under another key. */
    static std::int32_t ownerKey (std::int32_t hash) noexcept { return hash != 0 ? hash : 1; }

    bool tryTakeOver (std::int32_t currentOwner, std::int32_t key, Watch& watch) noexcept;

    std::atomic<std::int64_t> clock;
    std::atomic<std::int32_t> owner;
};
} // namespace hoopvane
