#pragma once

#include <cstdint>

namespace hoopvane
{
/** The recent hit times of one linked instance, for the link analysis. */
struct HitTimeSlot
{
    static constexpr int capacity = 64;
    /** A time this much earlier than the previous one means the time base jumped back (the
        host's transport, or a switch between playhead and monotonic time). */
    static constexpr double restartMarginMs = 500.0;

    std::int32_t ownerHash = 0;
    bool inUse = false;
    double hitTimesMs[capacity] {};
    std::int32_t writeIndex = 0;
    std::int32_t count = 0;
    double lastHitMs = 0.0;

    void claim (std::int32_t hash) noexcept
    {
        *this = HitTimeSlot();
        ownerHash = hash;
        inUse = true;
    }

    void release() noexcept { *this = HitTimeSlot(); }

    void clearHistory() noexcept
    {
        writeIndex = count = 0;
        lastHitMs = 0.0;
    }

    void record (double timeMs) noexcept
    {
        if (timeMs < lastHitMs - restartMarginMs)
            clearHistory();

        hitTimesMs[writeIndex] = timeMs;
        writeIndex = (writeIndex + 1) % capacity;
        if (count < capacity)
            ++count;
        lastHitMs = timeMs;
    }

    /** The i-th newest time (0 = newest), i < count. */
    double newest (int i) const noexcept { return hitTimesMs[(writeIndex - 1 - i + 2 * capacity) % capacity]; }
};
} // namespace hoopvane
