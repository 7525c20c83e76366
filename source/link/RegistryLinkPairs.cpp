/*
 * Keeps the pair records keyed by PairKey and runs the periodic link analysis. A marked record is
 * absent to livePairLocked, is replaced by pairForLocked and is freed when lockForMessageThread
 * runs. runLinkAnalysisPass throttles itself, settles mutual same-source claims, gathers instances
 * that have hit slots by mode and correlates every kick and snare pair through analysePair. The
 * link generation is bumped when a pair locks. A lock or unlock by the user sets kept or
 * userUnlocked, and both correlation and claims leave such pairs alone.
 */
#include "LinkAnalysis.h"
#include "SharedInstanceRegistry.h"

#include <algorithm>
#include <iterator>

namespace hoopvane
{
namespace
{
    // Caps a mode at 16 instances, so a pass analyses at most 120 pairs per mode.
    constexpr int maxCandidatesPerMode = 16;
    constexpr int kickMode = 0, snareMode = 1, numModes = 3;
} // namespace

//==============================================================================
void SharedInstanceRegistry::eraseMarkedPairsLocked()
{
    // erase returns the following iterator, so the loop stays valid while it removes records.
    for (auto it = linkPairs.begin(); it != linkPairs.end();)
        it = it->second.markedForErasure ? linkPairs.erase (it) : std::next (it);
}

void SharedInstanceRegistry::markPairsForErasureLocked (std::int32_t idHash) noexcept
{
    // Kept pairs survive a fingerprint change.
    for (auto& [key, pair] : linkPairs)
        if (key.contains (idHash) && ! pair.kept)
            pair.markedForErasure = true;
}

const LinkPair* SharedInstanceRegistry::livePairLocked (std::int32_t a, std::int32_t b) const noexcept
{
    const auto it = linkPairs.find (PairKey::of (a, b));
    return it != linkPairs.end() && ! it->second.markedForErasure ? &it->second : nullptr;
}

bool SharedInstanceRegistry::pairLockedLocked (std::int32_t a, std::int32_t b) const noexcept
{
    const auto* pair = livePairLocked (a, b);
    return pair != nullptr && pair->locked;
}

LinkPair& SharedInstanceRegistry::pairForLocked (std::int32_t a, std::int32_t b)
{
    // operator[] inserts a default record when none exists. A marked record is reset to default,
    // which also clears the mark, so its stale lock and statistics are not revived.
    auto& pair = linkPairs[PairKey::of (a, b)];
    if (pair.markedForErasure)
        pair = LinkPair();
    return pair;
}

//==============================================================================
bool SharedInstanceRegistry::isPairLocked (std::int32_t a, std::int32_t b) noexcept
{
    // Also returns false when the mutex is busy.
    const std::unique_lock<std::mutex> lock (mutex, std::try_to_lock);
    return lock.owns_lock() && pairLockedLocked (a, b);
}

bool SharedInstanceRegistry::isPairKept (std::int32_t a, std::int32_t b)
{
    const auto lock = lockForMessageThread();
    const auto* pair = livePairLocked (a, b);
    return pair != nullptr && pair->locked && pair->kept;
}

// Returns a copy that reflects the record only at the moment of the call.
std::optional<LinkPair> SharedInstanceRegistry::findPair (std::int32_t a, std::int32_t b)
{
    const auto lock = lockForMessageThread();
    if (const auto* pair = livePairLocked (a, b))
        return *pair;
    return std::nullopt;
}

std::optional<HitTimeSlot> SharedInstanceRegistry::findHitSlot (std::int32_t idHash)
{
    const auto lock = lockForMessageThread();
    if (const auto* slot = slotOfLocked (idHash))
        return *slot;
    return std::nullopt;
}

void SharedInstanceRegistry::lockPair (std::int32_t a, std::int32_t b)
{
    const auto lock = lockForMessageThread();
    auto& pair = pairForLocked (a, b);
    // Setting kept lets the lock survive later fingerprint changes.
    pair.locked = pair.kept = true;
    pair.userUnlocked = pair.rejected = false;
    bumpLinkGeneration();
}

// userUnlocked keeps correlation and same-source claims from locking the pair again.
// analysedPasses is left as it is.
void SharedInstanceRegistry::unlockPair (std::int32_t a, std::int32_t b)
{
    const auto lock = lockForMessageThread();
    auto& pair = pairForLocked (a, b);
    pair.locked = pair.kept = pair.rejected = false;
    pair.userUnlocked = true;
    // The watermark and the old outcomes stay; only the counts start over.
    pair.outcomeIndex = pair.outcomeFill = 0;
    pair.delayMeanMs = pair.delayM2 = 0.0;
    pair.delayCount = pair.positiveDelays = pair.negativeDelays = 0;
    bumpLinkGeneration();
}

void SharedInstanceRegistry::erasePair (std::int32_t a, std::int32_t b)
{
    const auto lock = lockForMessageThread();
    linkPairs.erase (PairKey::of (a, b));
    bumpLinkGeneration();
}

// The lock helper has just erased every marked record, and marking needs the mutex held here, so
// no marked pair is met in the loop.
std::vector<PairKey> SharedInstanceRegistry::lockedPairsForMode (int mode)
{
    const auto lock = lockForMessageThread();

    std::vector<std::int32_t> hashes;
    for (const auto& [id, entry] : entries)
        if (entry.mode == mode)
            hashes.push_back (entry.idHash);

    const auto inMode = [&hashes] (std::uint32_t hash)
    { return std::find (hashes.begin(), hashes.end(), (std::int32_t) hash) != hashes.end(); };

    std::vector<PairKey> keys;
    for (const auto& [key, pair] : linkPairs)
    {
        if (pair.locked && inMode (key.lo) && inMode (key.hi)
            && groupCompatible (groupOfHashLocked ((std::int32_t) key.lo), groupOfHashLocked ((std::int32_t) key.hi)))
            keys.push_back (key);
    }
    return keys;
}

//==============================================================================
void SharedInstanceRegistry::makeMutualClaimsLocked()
{
    // A match needs two distinct entries of one mode in compatible groups, each answering the
    // other's claim. Their pair is locked and kept unless the user unlocked it. Both claims are
    // cleared in either case. A claim that finds no partner stays for a later call.
    for (auto& [uId, u] : entries)
    {
        for (auto& [vId, v] : entries)
        {
            // Once u's claim has been used, the rest of the inner loop is skipped.
            if (u.sameSourcePartner.empty())
                break;

            if (uId == vId || v.sameSourcePartner.empty() || v.mode != u.mode
                || ! groupCompatible (u.sessionGroupID, v.sessionGroupID)
                || ! v.answersTo (u.sameSourcePartner) || ! u.answersTo (v.sameSourcePartner))
                continue;

            auto& pair = pairForLocked (u.idHash, v.idHash);
            if (! pair.locked && ! pair.userUnlocked)
            {
                pair.locked = pair.kept = true;
                pair.rejected = false;
                bumpLinkGeneration();
            }

            // A claim is used once; the processors keep their own copies for saving.
            u.sameSourcePartner.clear();
            v.sameSourcePartner.clear();
        }
    }
}

// members come in key order, so members[i] is passed as analysePair's X.
void SharedInstanceRegistry::correlateModeLocked (const std::vector<std::pair<std::int32_t, std::int32_t>>& members)
{
    for (std::size_t i = 0; i < members.size(); ++i)
    {
        for (std::size_t j = i + 1; j < members.size(); ++j)
        {
            const auto [xHash, xGroup] = members[i];
            const auto [yHash, yGroup] = members[j];
            if (! groupCompatible (xGroup, yGroup))
                continue;

            auto& pair = pairForLocked (xHash, yHash);
            // Correlation never undoes a lock, a user unlock or a rejection.
            if (pair.locked || pair.userUnlocked || pair.rejected)
                continue;

            const auto* xSlot = slotOfLocked (xHash);
            const auto* ySlot = slotOfLocked (yHash);
            if (xSlot == nullptr || ySlot == nullptr)
                continue;

            if (analysePair (pair, readHitList (*xSlot), readHitList (*ySlot)))
                bumpLinkGeneration();
        }
    }
}

// Returns false only when throttled.
bool SharedInstanceRegistry::runLinkAnalysisPass (double nowMs)
{
    const auto lock = lockForMessageThread();

    // A clock that went backwards (a new render, a reset) must not stall the passes.
    if (lastPassMs.has_value() && nowMs >= *lastPassMs && nowMs - *lastPassMs < minimumPassIntervalMs)
        return false;
    lastPassMs = nowMs;

    makeMutualClaimsLocked();

    // (idHash, group) of the instances with recorded hits, per mode, in key order.
    std::vector<std::pair<std::int32_t, std::int32_t>> candidates[numModes];
    for (const auto& [id, entry] : entries)
    {
        // Instances with a mode outside 0 to 2, or with no hit slot, are not candidates.
        if (entry.mode < 0 || entry.mode >= numModes || slotOfLocked (entry.idHash) == nullptr)
            continue;

        auto& list = candidates[entry.mode];
        // Instances past the cap, in key order, are left out of this pass.
        if ((int) list.size() < maxCandidatesPerMode)
            list.emplace_back (entry.idHash, entry.sessionGroupID);
    }

    // Toms are never locked by correlation: a rack and a floor tom often hit together.
    correlateModeLocked (candidates[kickMode]);
    correlateModeLocked (candidates[snareMode]);
    return true;
}
} // namespace hoopvane
