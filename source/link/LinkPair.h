#pragma once

#include <cstdint>

namespace hoopvane
{
/** What the registry knows about one pair of instances: the recent coincidence outcomes and
    hit-time differences the link analysis measured, and whether the two are one source. */
struct LinkPair
{
    static constexpr int outcomeRingSize = 24;

    bool outcomes[outcomeRingSize] {}; // true = the other instance hit within the coincidence window
    std::int32_t outcomeIndex = 0;
    std::int32_t outcomeFill = 0;
    bool locked = false;
    bool userUnlocked = false;
    bool kept = false; // the lock survives fingerprint changes
    bool rejected = false;
    double watermarkMs = 0.0; // hit times at or before it were already counted
    double delayMeanMs = 0.0;
    double delayM2 = 0.0;
    std::int32_t delayCount = 0;
    std::int32_t positiveDelays = 0;
    std::int32_t negativeDelays = 0;

    /** Analysis passes that recorded outcomes for this pair. */
    std::int32_t analysedPasses = 0;
    /** Set from the audio thread, which must not free map nodes: every reader treats the pair
        as absent and the next message-thread operation erases it. */
    bool markedForErasure = false;

    void recordOutcome (bool coincided) noexcept
    {
        outcomes[outcomeIndex] = coincided;
        outcomeIndex = (outcomeIndex + 1) % outcomeRingSize;
        if (outcomeFill < outcomeRingSize)
            ++outcomeFill;
    }

    /** Share of coincidences among the recorded outcomes (0 when none). */
    double coincidenceRatio() const noexcept
    {
        int hits = 0;
        for (int i = 0; i < outcomeFill; ++i)
            hits += outcomes[i] ? 1 : 0;
        return outcomeFill > 0 ? (double) hits / (double) outcomeFill : 0.0;
    }
};
} // namespace hoopvane
