#pragma once

#include "link/EntrySnapshot.h"

#include <array>
#include <cstdint>
#include <limits>

namespace hoopvane
{
/** The other drums' recent hits as this instance heard them from the ring: one group each for
    kick, snare and tom, four slots per group.

    A hit from a source already in a slot refreshes it; a hit from the other microphone of a
    drum whose two microphones are locked together merges into that drum's slot; otherwise it
    takes a free slot or replaces the oldest. Ages grow with every block; a slot older than its
    group's window is cleared. [audio thread] */
class RemoteHitSlots
{
public:
    static constexpr int numGroups = 3; // kick, snare, tom: the drum mode of the sender
    static constexpr int slotsPerGroup = 4;
    static constexpr int noHit = std::numeric_limits<int>::max();

    struct Slot
    {
        std::int32_t sourceHash = 0;
        int age = 0; ///< samples, at the block start
        double confidence = 0.0;
        double level = 0.0;
        bool active = false;
    };

    /** Tells which sources are one drum picked up by two microphones. */
    struct LockedPairs
    {
        const PairKey* pairs = nullptr;
        int count = 0;

        bool contains (std::int32_t a, std::int32_t b) const noexcept;
    };

    void prepare (double sampleRate) noexcept;
    void clear() noexcept;

    /** The group window in samples (kick 0.08 fs, snare 0.05 fs, tom 0.06 fs). */
    int windowOf (int group) const noexcept { return windows[(size_t) group]; }

    /** Places one hit into its group. */
    void place (int group, std::int32_t sourceHash, int age, double confidence, double level, const LockedPairs& locked) noexcept;

    /** Ages every slot by one block and clears those past their window. */
    void ageBy (int numSamples) noexcept;

    /** The youngest active slot's age in a group at the block start, or noHit. */
    int youngestAge (int group) const noexcept;

    /** Another instance's confident hit younger than 32 ms. */
    bool hasRecentConfidentHit() const noexcept;
    /** Whether any slot holds a hit. Kept up to date by place() and ageBy(), so the per-sample
        stages can ask without scanning the slots. */
    bool anyActive() const noexcept { return hasActiveSlot; }

    const std::array<Slot, slotsPerGroup>& group (int g) const noexcept { return groups[(size_t) g]; }

private:
    using Group = std::array<Slot, slotsPerGroup>;

    static Slot* findSource (Group& g, std::int32_t sourceHash) noexcept;
    static Slot* findLockedPartner (Group& g, std::int32_t sourceHash, const LockedPairs& locked) noexcept;
    static Slot& freeOrOldest (Group& g) noexcept;
    void updateAnyActive() noexcept;

    std::array<Group, numGroups> groups {};
    std::array<int, numGroups> windows {};
    int recentSamples = 0;
    bool hasActiveSlot = false;
};
} // namespace hoopvane
