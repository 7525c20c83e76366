/*
 * Implements the process-wide registry singleton: entries keyed by id, pending records of parked
 * or removed instances, peer exclusions, the manual order, per-hash level records and hit slots.
 * Message-thread methods lock through lockForMessageThread, and the try-lock methods return a
 * neutral answer when the mutex is busy. registerInstance creates or refreshes an entry and
 * restores what a pending record remembered. parkInstance keeps the entry but turns its linking
 * off. unregisterInstance removes the entry, frees its hit slot and remembers it without its name.
 * Session groups decide which entries see each other.
 */
#include "SharedInstanceRegistry.h"

#include "InstanceHash.h"

#include <limits>
#include <random>

#if defined(__SANITIZE_ADDRESS__)
// Defined when AddressSanitizer is on, detected through the GCC macro or Clang's __has_feature.
#define HOOPVANE_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HOOPVANE_LEAK_CHECKED 1
#endif
#endif
#if HOOPVANE_LEAK_CHECKED
#include <sanitizer/lsan_interface.h>
#endif

namespace hoopvane
{
SharedInstanceRegistry& SharedInstanceRegistry::get()
{
    // Never deleted: instances destroyed during process exit and audio threads that are still
    // running must not find it gone. A host that unloads the plug-in's library drops the only
    // pointer to it, so the leak checker is told that this object lives on by design.
    static auto* registry = []
    {
        auto* created = new SharedInstanceRegistry();
#if HOOPVANE_LEAK_CHECKED
        __lsan_ignore_object (created);
#endif
        return created;
    }();
    // The lambda runs once, and its thread-safe static initialisation guarantees that only one
    // registry is created.
    return *registry;
}

// Uses a plain lock_guard rather than the message-thread helper, since every pair is cleared
// anyway. All state goes back to empty and both generations go back to 0.
void SharedInstanceRegistry::resetForTests()
{
    const std::lock_guard<std::mutex> lock (mutex);
    entries.clear();
    peerExclusions.clear();
    pending.clear();
    registryGeneration.store (0);
    hitSlots.fill (HitTimeSlot());
    linkPairs.clear();
    linkGeneration.store (0);
    managerOpenShared.store (false);
    manualOrder.clear();
    manualOrderSet = false;
    peakReference.reset();
    levelBoard.clear();
    lastPassMs.reset();
}

//==============================================================================
std::unique_lock<std::mutex> SharedInstanceRegistry::lockForMessageThread()
{
    std::unique_lock<std::mutex> lock (mutex);
    // Pairs that the try-lock calls marked are freed here, at the start of each message-thread
    // operation, so nothing done under this lock meets them.
    eraseMarkedPairsLocked();
    return lock;
}

InstanceEntry* SharedInstanceRegistry::findEntryLocked (std::string_view id) noexcept
{
    const auto it = entries.find (id);
    return it != entries.end() ? &it->second : nullptr;
}

// When several entries share a hash, the first in key order wins.
InstanceEntry* SharedInstanceRegistry::firstEntryWithHashLocked (std::int32_t idHash) noexcept
{
    for (auto& [id, entry] : entries)
        if (entry.idHash == idHash)
            return &entry;
    return nullptr;
}

// An unknown hash gives group 0.
std::int32_t SharedInstanceRegistry::groupOfHashLocked (std::int32_t idHash) noexcept
{
    const auto* entry = firstEntryWithHashLocked (idHash);
    return entry != nullptr ? entry->sessionGroupID : 0;
}

// A linear scan where only slots in use can match.
HitTimeSlot* SharedInstanceRegistry::slotOfLocked (std::int32_t idHash) noexcept
{
    for (auto& slot : hitSlots)
        if (slot.inUse && slot.ownerHash == idHash)
            return &slot;
    return nullptr;
}

void SharedInstanceRegistry::rememberPendingLocked (const InstanceEntry& entry, bool keepName)
{
    // When the store is full and the id is new, the record at pending.begin() is dropped to make
    // room.
    if (pending.find (entry.id) == pending.end() && (int) pending.size() >= maxPendingEntries)
        pending.erase (pending.begin());

    auto& record = pending[entry.id];
    record.id = entry.id;
    record.idHash = entry.idHash;
    record.mode = entry.mode;
    record.fingerprintVersion = entry.fingerprintVersion;
    record.sessionGroupID = entry.sessionGroupID;
    // Without keepName the record says auto-named with an empty name, so a later registration
    // keeps the name passed in.
    record.autoNamed = keepName ? entry.autoNamed : true;
    record.name = keepName ? entry.name : std::string();
}

//==============================================================================
void SharedInstanceRegistry::registerInstance (std::string_view id, std::string_view name, int mode, int snarePosition)
{
    const auto lock = lockForMessageThread();
    const auto idHash = hashInstanceId (id);
    // try_emplace leaves an existing level record untouched.
    levelBoard.try_emplace ((std::uint32_t) idHash);

    if (auto* entry = findEntryLocked (id))
    {
        entry->mode = mode;
        entry->idHash = idHash;
        entry->snarePosition = snarePosition;
        // A user-given name is not replaced on re-registration, and claimName follows the auto
        // name.
        if (entry->autoNamed)
            entry->name = entry->claimName = cutToCodePoints (name, maxNameCodePoints);
        // Re-registering an existing id returns without bumping the registry generation.
        return;
    }

    InstanceEntry entry;
    entry.id = std::string (id);
    entry.name = cutToCodePoints (name, maxNameCodePoints);
    entry.mode = mode;
    entry.idHash = idHash;
    entry.snarePosition = snarePosition;

    // A remembered record restores the group, the fingerprint version and a user name, and is then
    // consumed.
    if (const auto remembered = pending.find (id); remembered != pending.end())
    {
        entry.sessionGroupID = remembered->second.sessionGroupID;
        entry.fingerprintVersion = remembered->second.fingerprintVersion;
        entry.autoNamed = remembered->second.autoNamed;
        if (! remembered->second.autoNamed)
            entry.name = remembered->second.name;
        pending.erase (remembered);
    }

    // claimName is set after the restore, so it matches the final name.
    entry.claimName = entry.name;
    entries.emplace (entry.id, std::move (entry));
    bumpRegistryGeneration();
}

void SharedInstanceRegistry::parkInstance (std::string_view id)
{
    const auto lock = lockForMessageThread();
    auto* entry = findEntryLocked (id);
    if (entry == nullptr)
        return;

    rememberPendingLocked (*entry, true);
    // The entry stays but refreshPeers no longer offers it. Its level record is removed, so
    // writeLevels fails until registerInstance adds it back.
    entry->linkEnabled = false;
    levelBoard.erase ((std::uint32_t) entry->idHash);
    bumpRegistryGeneration();
}

void SharedInstanceRegistry::restorePending (std::string_view id)
{
    const auto lock = lockForMessageThread();
    const auto remembered = pending.find (id);
    if (remembered == pending.end())
        return;

    // The record is consumed even when no entry exists for the id.
    if (auto* entry = findEntryLocked (id))
    {
        entry->sessionGroupID = remembered->second.sessionGroupID;
        entry->fingerprintVersion = remembered->second.fingerprintVersion;
    }
    pending.erase (remembered);
    bumpRegistryGeneration();
}

void SharedInstanceRegistry::unregisterInstance (std::string_view id)
{
    const auto lock = lockForMessageThread();
    if (const auto it = entries.find (id); it != entries.end())
    {
        const auto& entry = it->second;
        rememberPendingLocked (entry, false);
        levelBoard.erase ((std::uint32_t) entry.idHash);

        // A slot kept for a destroyed instance would be lost for the life of the host.
        if (auto* slot = slotOfLocked (entry.idHash))
            slot->release();

        entries.erase (it);
    }
    // Bumps the generation even when the id was unknown.
    bumpRegistryGeneration();
}

//==============================================================================
void SharedInstanceRegistry::setUserName (std::string_view id, std::string_view name)
{
    const auto lock = lockForMessageThread();
    if (auto* entry = findEntryLocked (id))
    {
        entry->name = entry->claimName = cutToCodePoints (name, maxNameCodePoints);
        // Clearing autoNamed stops later calls of setAutoName and registerInstance from
        // overwriting the name.
        entry->autoNamed = false;
    }
}

void SharedInstanceRegistry::setAutoName (std::string_view id, std::string_view name)
{
    const auto lock = lockForMessageThread();
    // claimName is left as it was.
    if (auto* entry = findEntryLocked (id); entry != nullptr && entry->autoNamed)
        entry->name = cutToCodePoints (name, maxNameCodePoints);
}

// Returns false when the mutex is busy.
bool SharedInstanceRegistry::isAutoNamed (std::string_view id) noexcept
{
    const std::unique_lock<std::mutex> lock (mutex, std::try_to_lock);
    if (! lock.owns_lock())
        return false;

    const auto* entry = findEntryLocked (id);
    return entry != nullptr && entry->autoNamed;
}

void SharedInstanceRegistry::setSameSourcePartner (std::int32_t idHash, std::string_view name)
{
    const auto lock = lockForMessageThread();
    if (auto* entry = firstEntryWithHashLocked (idHash))
    {
        entry->sameSourcePartner = cutToCodePoints (name, maxNameCodePoints);
        // A new claim is matched against the others straight away.
        makeMutualClaimsLocked();
    }
}

//==============================================================================
void SharedInstanceRegistry::setSessionGroup (std::int32_t idHash, std::int32_t group)
{
    const auto lock = lockForMessageThread();
    if (auto* entry = firstEntryWithHashLocked (idHash))
        entry->sessionGroupID = group;
}

std::int32_t SharedInstanceRegistry::ensureSessionGroup (std::int32_t idHash)
{
    const auto lock = lockForMessageThread();
    auto* own = firstEntryWithHashLocked (idHash);
    if (own != nullptr && own->sessionGroupID != 0)
        return own->sessionGroupID;

    // The instance adopts the first nonzero group of another entry in key order.
    std::int32_t group = 0;
    for (const auto& [id, entry] : entries)
    {
        if (entry.idHash != idHash && entry.sessionGroupID != 0)
        {
            group = entry.sessionGroupID;
            break;
        }
    }

    if (group == 0)
    {
        // The generator is seeded once per thread. The range starts at 1, so a new group is never
        // 0.
        thread_local std::mt19937 random { std::random_device {}() };
        group = std::uniform_int_distribution<std::int32_t> (1, std::numeric_limits<std::int32_t>::max()) (random);
    }

    // The group is returned even when the hash has no entry, but then it is not stored.
    if (own != nullptr)
        own->sessionGroupID = group;
    return group;
}

std::vector<EntrySnapshot> SharedInstanceRegistry::snapshotEntries (std::int32_t idHash)
{
    const auto lock = lockForMessageThread();
    const auto group = idHash != 0 ? groupOfHashLocked (idHash) : 0;

    std::vector<EntrySnapshot> snapshots;
    for (const auto& [id, entry] : entries)
    {
        if (group == 0 || entry.sessionGroupID == group || entry.sessionGroupID == 0)
            entry.copyTo (snapshots.emplace_back());
    }
    return snapshots;
}

//==============================================================================
void SharedInstanceRegistry::setPeerUsed (std::string_view own, std::string_view other, bool used)
{
    const auto lock = lockForMessageThread();
    const auto it = peerExclusions.find (PeerKeyLess::View { own, other });
    // A record that is switched back to used stays in the map with true.
    if (it != peerExclusions.end())
        it->second = used;
    else
        peerExclusions.emplace (std::make_pair (std::string (own), std::string (other)), used);
}

bool SharedInstanceRegistry::isPeerUsed (std::string_view own, std::string_view other) noexcept
{
    const std::unique_lock<std::mutex> lock (mutex, std::try_to_lock);
    // A busy mutex reads as used, which matches the answer for a pair with no record.
    if (! lock.owns_lock())
        return true;

    const auto it = peerExclusions.find (PeerKeyLess::View { own, other });
    return it == peerExclusions.end() || it->second;
}

//==============================================================================
std::vector<std::int32_t> SharedInstanceRegistry::getManualOrder()
{
    const auto lock = lockForMessageThread();
    // Returns a copy.
    return manualOrder;
}

bool SharedInstanceRegistry::isManualOrderSet()
{
    const auto lock = lockForMessageThread();
    return manualOrderSet;
}

void SharedInstanceRegistry::setManualOrder (std::vector<std::int32_t> order)
{
    const auto lock = lockForMessageThread();
    manualOrder = std::move (order);
    // Any stored order marks the arrangement as set, including an empty one.
    manualOrderSet = true;
}

void SharedInstanceRegistry::clearManualOrder()
{
    const auto lock = lockForMessageThread();
    manualOrder.clear();
    manualOrderSet = false;
}
} // namespace hoopvane
