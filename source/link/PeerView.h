#pragma once

#include "EntrySnapshot.h"

#include <cstdint>

namespace hoopvane
{
/** Everything the engine takes from the registry in its one try-lock per refresh: the linked
    peers it may hear, the generations they were taken at, and the locked pairs among them.
    Plain data of fixed size, filled in place. */
struct PeerView
{
    static constexpr int maxPeers = 16, maxLockedPartners = 16, maxLockedPairs = 30;

    EntrySnapshot peers[maxPeers];
    bool peerUsed[maxPeers] {}; // false when this instance's manager switched that peer off
    int count = 0; // copied
    int total = 0; // counted (may exceed maxPeers)
    std::int32_t registryGeneration = 0, linkGeneration = 0;
    std::int32_t ownGroup = 0;
    std::int32_t lockedPartners[maxLockedPartners] {}; // hashes of instances locked with this one
    int numLockedPartners = 0;
    PairKey lockedPairs[maxLockedPairs]; // locked pairs whose both ends are this instance or a copied peer
    int numLockedPairs = 0;
};
} // namespace hoopvane
