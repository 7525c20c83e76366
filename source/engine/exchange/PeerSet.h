#pragma once

#include "link/EntrySnapshot.h"

#include <algorithm>
#include <cstdint>

namespace hoopvane
{
/** The hashes of the peers whose hits and slots this instance listens to (group-compatible,
    linked and not switched off in its manager), the partners locked to it as the same source,
    and the locked pairs among them. Plain data, rebuilt on phase-0 blocks. */
struct PeerSet
{
    static constexpr int maxPeers = 16, maxPartners = 16, maxPairs = 30;

    std::int32_t peers[maxPeers] {};
    int numPeers = 0;
    std::int32_t lockedPartners[maxPartners] {};
    int numLockedPartners = 0;
    PairKey lockedPairs[maxPairs] {};
    int numLockedPairs = 0;

    bool isPeer (std::int32_t hash) const noexcept { return contains (peers, numPeers, hash); }
    bool isLockedPartner (std::int32_t hash) const noexcept { return contains (lockedPartners, numLockedPartners, hash); }

private:
    static bool contains (const std::int32_t* list, int count, std::int32_t hash) noexcept
    {
        return std::find (list, list + count, hash) != list + count;
    }
};
} // namespace hoopvane
