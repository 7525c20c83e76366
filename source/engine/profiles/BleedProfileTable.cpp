/*
 * Keeps up to 32 bleed profiles in a fixed array and finds them by a linear scan over active
 * entries. Creating and installing both use placeForNew, which takes the first inactive place or
 * else recycles the non-peer profile with the fewest updates, so a peer's profile is never
 * displaced. An index handed out can later name another source once its place is recycled.
 */
#include "BleedProfileTable.h"

namespace hoopvane
{
int BleedProfileTable::find (std::int32_t sourceHash) const noexcept
{
    for (int i = 0; i < capacity; ++i)
        if (profiles[(std::size_t) i].active && profiles[(std::size_t) i].sourceHash == sourceHash)
            return i;
    return none;
}

int BleedProfileTable::findOrCreate (std::int32_t sourceHash, int group, const PeerSet& peers) noexcept
{
    // An existing profile is returned untouched, so the group passed in only matters when a
    // profile is created.
    if (const int existing = find (sourceHash); existing != none)
        return existing;

    const int place = placeForNew (peers);
    if (place != none)
        profiles[(std::size_t) place] = BleedProfile::created (sourceHash, group);
    return place;
}

int BleedProfileTable::install (std::int32_t sourceHash, const BleedProfileData& data, const PeerSet& peers) noexcept
{
    if (find (sourceHash) != none || ! data.isUsable())
        return none;

    const int place = placeForNew (peers);
    if (place != none)
        profiles[(std::size_t) place] = BleedProfile::installed (sourceHash, data);
    return place;
}

bool BleedProfileTable::resetSource (std::int32_t sourceHash) noexcept
{
    const int index = find (sourceHash);
    if (index == none)
        return false;
    profiles[(std::size_t) index].resetLearning();
    return true;
}

void BleedProfileTable::ageBy (int numSamples) noexcept
{
    for (auto& p : profiles)
        if (p.active)
            p.ageBy (numSamples);
}

int BleedProfileTable::placeForNew (const PeerSet& peers) const noexcept
{
    int fewest = none;
    for (int i = 0; i < capacity; ++i)
    {
        const auto& p = profiles[(std::size_t) i];
        if (! p.active)
            return i;
        // A peer's profile is still in use; among the others the least learned goes first.
        if (! peers.isPeer (p.sourceHash) && (fewest == none || p.updateCount < profiles[(std::size_t) fewest].updateCount))
            fewest = i;
    }
    // Ties in update count keep the lowest index because the comparison is strict; none means all
    // 32 places are active and each belongs to a peer.
    return fewest;
}
} // namespace hoopvane
