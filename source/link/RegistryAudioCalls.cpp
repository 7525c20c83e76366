/*
 * Holds the registry calls that never wait for the mutex. Each one takes it with try_to_lock and,
 * when another thread holds it, returns false or a neutral value, so the caller can try again
 * later. updateMode and publishFingerprint write an instance's published state and bump the
 * registry generation only when something changes. A new fingerprint also marks the instance's
 * unkept pairs, clears its hit history and bumps the link generation. refreshPeers fills a
 * fixed-size PeerView in place. The hit-slot and level calls read and write per-hash records that
 * the message-thread side creates and removes.
 */
#include "InstanceHash.h"
#include "SharedInstanceRegistry.h"

#include <algorithm>
#include <cmath>

namespace hoopvane
{
namespace
{
    // An offered level within this of the published one, with a centroid within 1 Hz, counts as
    // the same fingerprint. Small jitter in the republished measurements therefore does not throw
    // away the instance's pair statistics and hit history.
    constexpr float hitLevelTolerance = 1.0e-6f;
    constexpr double centroidToleranceHz = 1.0;
    // readLevels scales levelA by these before taking the maximum. A snare-top record of 0.1
    // counts as 0.48, and any other record of 0.1 counts as 0.05.
    constexpr float snareTopLevelWeight = 4.8f, otherLevelWeight = 0.5f;

    // An invalid offer is never new, although publishFingerprint still stores it. Example: a
    // published level of 0.5 against an offered 0.5000005 differs by 5e-7, which is under the
    // tolerance, so it is not new if the centroid also stayed within 1 Hz.
    bool isNewFingerprint (const Fingerprint& published, const Fingerprint& offered) noexcept
    {
        return offered.valid
               && (! published.valid
                   || std::abs (offered.hitLevel - published.hitLevel) > hitLevelTolerance
                   || std::abs (offered.centroidHz - published.centroidHz) > centroidToleranceHz);
    }

    // Once the fixed array is full, further values are dropped without notice, so size never
    // exceeds capacity.
    template <typename Value, int capacity>
    void appendIfRoom (Value (&array)[capacity], int& size, const Value& value) noexcept
    {
        if (size < capacity)
            array[size++] = value;
    }
} // namespace

// Returns false when the mutex is busy or the id is unknown. The generation moves only on an
// actual change, so readers that compare generations do not refresh for nothing.
bool SharedInstanceRegistry::updateMode (std::string_view id, int mode, int snarePosition) noexcept
{
    const std::unique_lock<std::mutex> lock (mutex, std::try_to_lock);
    if (! lock.owns_lock())
        return false;

    auto* entry = findEntryLocked (id);
    if (entry == nullptr)
        return false;

    if (entry->mode != mode || entry->snarePosition != snarePosition)
    {
        entry->mode = mode;
        entry->snarePosition = snarePosition;
        bumpRegistryGeneration();
    }
    return true;
}

bool SharedInstanceRegistry::publishFingerprint (std::string_view id, const Fingerprint& fp, int mode, bool linkEnabled, int snarePosition, double lowCentroidHz) noexcept
{
    const std::unique_lock<std::mutex> lock (mutex, std::try_to_lock);
    if (! lock.owns_lock())
        return false;

    auto* entry = findEntryLocked (id);
    if (entry == nullptr)
        return false;

    // The comparison must run against the still-stored old fingerprint, which is overwritten
    // further down.
    if (isNewFingerprint (entry->publishedFingerprint, fp))
    {
        ++entry->fingerprintVersion;
        bumpRegistryGeneration();

        // What was measured against the old fingerprint no longer holds, unless the user or a
        // reloaded project vouched for the pair.
        markPairsForErasureLocked (entry->idHash);
        // Clearing the slot means later analysis passes only pair up hits recorded since the
        // fingerprint changed.
        if (auto* slot = slotOfLocked (entry->idHash))
            slot->clearHistory();
        bumpLinkGeneration();
    }

    // A change of linkEnabled alone bumps the generation, because refreshPeers skips peers that
    // are not link-enabled, so the other instances must re-read.
    if (linkEnabled != entry->linkEnabled)
        bumpRegistryGeneration();

    entry->publishedFingerprint = fp;
    entry->mode = mode;
    entry->linkEnabled = linkEnabled;
    entry->snarePosition = snarePosition;
    // A zero or negative value keeps the last positive centroid.
    if (lowCentroidHz > 0.0)
        entry->lowCentroidHz = lowCentroidHz;
    return true;
}

// When ownId is not registered, the hash is computed from the id and the group is taken as 0.
bool SharedInstanceRegistry::refreshPeers (std::string_view ownId, PeerView& out) noexcept
{
    const std::unique_lock<std::mutex> lock (mutex, std::try_to_lock);
    if (! lock.owns_lock())
        return false;

    const auto* own = findEntryLocked (ownId);
    const auto ownHash = own != nullptr ? own->idHash : hashInstanceId (ownId);
    const auto ownGroup = own != nullptr ? own->sessionGroupID : 0;

    // Only count and total are reset. Slots past count keep whatever an earlier refresh left in
    // them. Example: 20 compatible peers give count 16 and total 20.
    out.count = out.total = 0;
    for (const auto& [id, entry] : entries)
    {
        if (id == ownId || ! entry.publishedFingerprint.valid || ! entry.linkEnabled
            || ! groupCompatible (ownGroup, entry.sessionGroupID))
            continue;

        if (out.count < PeerView::maxPeers)
        {
            // A peer with no exclusion record counts as used.
            const auto used = peerExclusions.find (PeerKeyLess::View { ownId, id });
            out.peerUsed[out.count] = used == peerExclusions.end() || used->second;
            entry.copyTo (out.peers[out.count++]);
        }
        ++out.total;
    }

    const auto isOwnOrCopied = [&] (std::int32_t hash)
    {
        return hash == ownHash
               || std::any_of (out.peers, out.peers + out.count, [hash] (const EntrySnapshot& p)
                               { return p.idHash == hash; });
    };

    out.numLockedPartners = out.numLockedPairs = 0;
    for (const auto& [key, pair] : linkPairs)
    {
        if (! pair.locked || pair.markedForErasure)
            continue;

        // Partners are listed even when the partner was not among the copied peers.
        if (key.contains (ownHash))
            appendIfRoom (out.lockedPartners, out.numLockedPartners, key.partnerOf (ownHash));

        // A pair is listed only when both ends are visible to the engine, so a peer cut off at
        // maxPeers drags none of its locked pairs in.
        if (isOwnOrCopied ((std::int32_t) key.lo) && isOwnOrCopied ((std::int32_t) key.hi))
            appendIfRoom (out.lockedPairs, out.numLockedPairs, key);
    }

    out.ownGroup = ownGroup;
    // The generations are read while still under the lock, so they match the data just copied.
    out.registryGeneration = getRegistryGeneration();
    out.linkGeneration = getLinkGeneration();
    return true;
}

// A hash gets a slot on its first recorded hit. When every slot is taken, the hit is dropped and
// the call returns false.
bool SharedInstanceRegistry::recordHitTime (std::int32_t idHash, double timeMs) noexcept
{
    const std::unique_lock<std::mutex> lock (mutex, std::try_to_lock);
    if (! lock.owns_lock())
        return false;

    auto* slot = slotOfLocked (idHash);
    if (slot == nullptr)
    {
        const auto free = std::find_if (hitSlots.begin(), hitSlots.end(), [] (const HitTimeSlot& s)
                                        { return ! s.inUse; });
        if (free == hitSlots.end())
            return false;

        slot = &*free;
        slot->claim (idHash);
    }

    slot->record (timeMs);
    return true;
}

// Returns true when the hash has no slot. It returns false only when the mutex is busy.
bool SharedInstanceRegistry::restartHitTimes (std::int32_t idHash) noexcept
{
    const std::unique_lock<std::mutex> lock (mutex, std::try_to_lock);
    if (! lock.owns_lock())
        return false;

    if (auto* slot = slotOfLocked (idHash))
        slot->clearHistory();
    return true;
}

// A record exists only between registerInstance and parkInstance or unregisterInstance, so writes
// for a parked or removed instance return false.
bool SharedInstanceRegistry::writeLevels (std::int32_t idHash, float levelA, float levelB, bool snareTop) noexcept
{
    const std::unique_lock<std::mutex> lock (mutex, std::try_to_lock);
    if (! lock.owns_lock())
        return false;

    const auto record = levelBoard.find ((std::uint32_t) idHash);
    if (record == levelBoard.end())
        return false;

    record->second = { levelA, levelB, snareTop };
    return true;
}

// The outputs are zeroed before the lock is tried, so a busy mutex yields zeros together with
// false.
bool SharedInstanceRegistry::readLevels (std::int32_t idHash, float& maxWeightedA, float& maxB) noexcept
{
    maxWeightedA = maxB = 0.0f;

    const std::unique_lock<std::mutex> lock (mutex, std::try_to_lock);
    if (! lock.owns_lock())
        return false;

    const auto ownGroup = groupOfHashLocked (idHash);
    for (const auto& [key, record] : levelBoard)
    {
        const auto hash = (std::int32_t) key;
        // Skips the instance itself, instances in incompatible groups and instances locked with it
        // as one source.
        if (hash == idHash || ! groupCompatible (ownGroup, groupOfHashLocked (hash)) || pairLockedLocked (idHash, hash))
            continue;

        const float weight = record.snareTop ? snareTopLevelWeight : otherLevelWeight;
        maxWeightedA = std::max (maxWeightedA, record.levelA * weight);
        maxB = std::max (maxB, record.levelB);
    }
    return true;
}
} // namespace hoopvane
