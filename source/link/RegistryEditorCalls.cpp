/*
 * Holds the message-thread calls the editor uses. Most lock through lockForMessageThread, which
 * waits and first erases pairs marked for erasure. tryFindEntry only try-locks. The snapshots copy
 * entries and locked pairs under one lock, so naming and display work without holding it. The two
 * toggles read the current state in a scope of their own and then call setPeerUsed, lockPair or
 * unlockPair, which lock again.
 */
#include "SharedInstanceRegistry.h"

#include <algorithm>

namespace hoopvane
{
// An idHash of 0, or one whose group lookup gives 0, selects every entry. Otherwise the caller's
// group and ungrouped entries are selected.
NamingSnapshot SharedInstanceRegistry::snapshotForNaming (std::int32_t idHash)
{
    const auto lock = lockForMessageThread();
    const auto group = idHash != 0 ? groupOfHashLocked (idHash) : 0;

    NamingSnapshot snapshot;
    for (const auto& [id, entry] : entries)
        if (group == 0 || entry.sessionGroupID == group || entry.sessionGroupID == 0)
            entry.copyTo (snapshot.entries.emplace_back());

    const auto listed = [&snapshot] (std::uint32_t hash)
    {
        return std::any_of (snapshot.entries.begin(), snapshot.entries.end(), [hash] (const auto& e)
                            { return (std::uint32_t) e.idHash == hash; });
    };
    // Keeps only locked pairs with both ends among the copied entries.
    for (const auto& [key, pair] : linkPairs)
        if (pair.locked && ! pair.markedForErasure && listed (key.lo) && listed (key.hi))
            snapshot.lockedPairs.push_back ({ key, pair.delayMeanMs });
    return snapshot;
}

std::optional<EntrySnapshot> SharedInstanceRegistry::tryFindEntry (std::string_view id) noexcept
{
    const std::unique_lock<std::mutex> lock (mutex, std::try_to_lock);
    if (! lock.owns_lock())
        return std::nullopt;
    const auto* entry = findEntryLocked (id);
    if (entry == nullptr)
        return std::nullopt;
    EntrySnapshot snapshot;
    entry->copyTo (snapshot);
    return snapshot;
}

// The inner scope releases the lock before setPeerUsed takes it again; a std::mutex locked twice
// by one thread is undefined behaviour. Returns the new state.
bool SharedInstanceRegistry::togglePeerUsed (std::string_view own, std::string_view other)
{
    bool used = true;
    {
        const auto lock = lockForMessageThread();
        const auto it = peerExclusions.find (PeerKeyLess::View { own, other });
        used = it == peerExclusions.end() || it->second;
    }
    setPeerUsed (own, other, ! used);
    return ! used;
}

// Same pattern as togglePeerUsed. Returns true when the pair is now locked.
bool SharedInstanceRegistry::togglePairLock (std::int32_t a, std::int32_t b)
{
    bool locked = false;
    {
        const auto lock = lockForMessageThread();
        locked = pairLockedLocked (a, b);
    }
    if (locked)
        unlockPair (a, b);
    else
        lockPair (a, b);
    return ! locked;
}

void SharedInstanceRegistry::setSnarePosition (std::string_view id, int snarePosition)
{
    const auto lock = lockForMessageThread();
    if (auto* entry = findEntryLocked (id); entry != nullptr && entry->snarePosition != snarePosition)
    {
        entry->snarePosition = snarePosition;
        bumpRegistryGeneration();
    }
}

// The given rows take over the places their hashes already hold, in the given order. Example:
// manualOrder [A,B,C,D] with rows [D,B] gives [A,D,C,B]. Rows not yet present are appended at the
// end. Once set, manualOrderSet is never cleared here.
void SharedInstanceRegistry::mergeManualOrder (const std::vector<std::int32_t>& rows, bool markArranged)
{
    const auto lock = lockForMessageThread();
    const auto isRow = [&rows] (std::int32_t hash)
    { return std::find (rows.begin(), rows.end(), hash) != rows.end(); };

    auto next = rows.begin();
    for (auto& hash : manualOrder)
        if (isRow (hash) && next != rows.end())
            hash = *next++;
    // A row listed twice filled a place twice: keep each hash's first place only.
    std::vector<std::int32_t> merged;
    for (const auto hash : manualOrder)
        if (std::find (merged.begin(), merged.end(), hash) == merged.end())
            merged.push_back (hash);
    for (; next != rows.end(); ++next)
        if (std::find (merged.begin(), merged.end(), *next) == merged.end())
            merged.push_back (*next);

    manualOrder = std::move (merged);
    manualOrderSet = manualOrderSet || markArranged;
}
} // namespace hoopvane
