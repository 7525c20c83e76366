#pragma once

#include "BleedProfile.h"
#include "engine/exchange/PeerSet.h"

#include <array>
#include <cstdint>

namespace hoopvane
{
/** The fixed table of bleed profiles, one per source. When it is full, a new source takes the
    place of the profile that matters least: one whose source is no longer a peer and that has
    learned the least. [audio thread] */
class BleedProfileTable
{
public:
    static constexpr int capacity = 32;
    static constexpr int none = -1;

    /** The first active profile of a source, or none. */
    int find (std::int32_t sourceHash) const noexcept;

    /** The source's profile, created (or recycled) when it has none; none when the table is
        full of peers. */
    int findOrCreate (std::int32_t sourceHash, int group, const PeerSet& peers) noexcept;

    /** Installs restored data for a source that has no profile yet; none when it already has
        one, the data is unusable or there is no room. */
    int install (std::int32_t sourceHash, const BleedProfileData& data, const PeerSet& peers) noexcept;

    /** Resets the first active profile of a source; false when there is none. */
    bool resetSource (std::int32_t sourceHash) noexcept;

    void ageBy (int numSamples) noexcept;

    BleedProfile& operator[] (int index) noexcept { return profiles[(std::size_t) index]; }
    const BleedProfile& operator[] (int index) const noexcept { return profiles[(std::size_t) index]; }

private:
    int placeForNew (const PeerSet& peers) const noexcept;

    std::array<BleedProfile, capacity> profiles {};
};
} // namespace hoopvane
