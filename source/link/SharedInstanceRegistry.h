#pragma once

#include "EntrySnapshot.h"
#include "HitTimeSlot.h"
#include "InstanceEntry.h"
#include "InstanceNaming.h"
#include "LinkPair.h"
#include "PeerView.h"
#include "SharedPeakReference.h"
#include "engine/detection/Fingerprint.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace hoopvane
{
/** The process-wide meeting point of all instances: who exists, what they are called, which
    drum they are set to, what they learned, which project they belong to, their recent hit
    times and which of them pick up the same source.

    One mutex guards everything except the generation counters, `managerOpenShared` and the
    shared peak reference. The message thread locks it; the audio thread only ever tries it
    once and skips its work when it is busy, and allocates nothing while it holds it. Nothing
    calls out of the registry while holding the lock. */
class SharedInstanceRegistry
{
public:
    static constexpr int numHitSlots = 16;
    static constexpr int maxPendingEntries = 64;
    static constexpr double minimumPassIntervalMs = 90.0;

    /** The process-wide registry; built on first use and intentionally never destroyed, so late
        destructors and audio threads can still reach it at process exit. */
    static SharedInstanceRegistry& get();

    /** Tests only: back to an empty registry (entries, pending, pairs, slots, board, order,
        generations). */
    void resetForTests();

    /** Tests only: holds the registry lock for as long as the returned lock lives, to show what
        the try-lock callers do when it is busy. */
    std::unique_lock<std::mutex> holdLockForTests() { return std::unique_lock<std::mutex> (mutex); }

    //==============================================================================
    // Message thread. Every call that takes the lock also erases the pairs that a fingerprint
    // change marked on the audio thread.

    /** Adds the instance, or for one already present updates only its mode, snare position and,
        while it is auto-named, its name. [message thread] */
    void registerInstance (std::string_view id, std::string_view name, int mode, int snarePosition);
    /** The host released the instance: it stays listed but is no longer linkable, and its data
        is remembered for a later restorePending. [message thread] */
    void parkInstance (std::string_view id);
    void restorePending (std::string_view id);
    /** Removes the entry, remembering its counters and group, and frees its hit-time slot. */
    void unregisterInstance (std::string_view id);

    void setUserName (std::string_view id, std::string_view name);
    /** Renames the instance only while its name is still a generated one. */
    void setAutoName (std::string_view id, std::string_view name);
    /** False when missing or when the lock is busy. [message thread, single try] */
    bool isAutoNamed (std::string_view id) noexcept;

    /** Stores the partner name a reloaded instance claims, and locks the pair at once when the
        partner claims it back. */
    void setSameSourcePartner (std::int32_t idHash, std::string_view name);
    void setSessionGroup (std::int32_t idHash, std::int32_t group);
    /** The instance's group; when it has none, that of another instance, else a new random one. */
    std::int32_t ensureSessionGroup (std::int32_t idHash);

    /** Copies of the entries in the group of `idHash` and in no group (all when 0), in key order. */
    std::vector<EntrySnapshot> snapshotEntries (std::int32_t idHash);

    void setPeerUsed (std::string_view own, std::string_view other, bool used);
    /** True unless `own` switched `other` off, and when the lock is busy. [message thread, single try] */
    bool isPeerUsed (std::string_view own, std::string_view other) noexcept;

    /** False when absent or the lock is busy. [message thread, single try] */
    bool isPairLocked (std::int32_t a, std::int32_t b) noexcept;
    /** Locked and kept through fingerprint changes. */
    bool isPairKept (std::int32_t a, std::int32_t b);
    /** A user lock: kept, and no longer analysed. */
    void lockPair (std::int32_t a, std::int32_t b);
    /** A user release: the pair stays apart and is no longer analysed. */
    void unlockPair (std::int32_t a, std::int32_t b);
    /** Forgets the pair, so the analysis starts over. */
    void erasePair (std::int32_t a, std::int32_t b);
    /** Locked pairs whose two instances are set to `mode` and are group-compatible, in key order. */
    std::vector<PairKey> lockedPairsForMode (int mode);

    /** One link analysis pass; skipped (returns false) when the previous one ran less than 90 ms
        before `nowMs` (a monotonic time the caller owns: the render tool passes audio time). */
    bool runLinkAnalysisPass (double nowMs);

    /** The entries of the group of `idHash` (all when 0) with the locked pairs among them and
        their delays, taken under one lock for a naming pass. [message thread] */
    NamingSnapshot snapshotForNaming (std::int32_t idHash);

    /** A copy of one entry; nullopt when missing or the lock is busy. [message thread, single try] */
    std::optional<EntrySnapshot> tryFindEntry (std::string_view id) noexcept;

    /** Switches `other` on or off for `own`, reading its state under the lock, so a busy lock
        never inverts a click; returns whether it is used now. [message thread] */
    bool togglePeerUsed (std::string_view own, std::string_view other);
    /** Locks an unlocked pair; unlocks a locked one for good (never erases it, so the analysis
        cannot lock it again behind the user's back). Returns whether it is locked now. */
    bool togglePairLock (std::int32_t a, std::int32_t b);

    /** The snare position the engine decided after learning. [message thread] */
    void setSnarePosition (std::string_view id, int snarePosition);

    std::vector<std::int32_t> getManualOrder();
    /** Puts `rows` into the shared order in their new sequence, in the places they held, and
        appends those that were not listed: instances another manager lists keep their places.
        `markArranged` records that the user arranged the order. [message thread] */
    void mergeManualOrder (const std::vector<std::int32_t>& rows, bool markArranged);
    bool isManualOrderSet();
    void setManualOrder (std::vector<std::int32_t> order);
    void clearManualOrder();

    /** The instance manager is shown; shared by all editors. */
    std::atomic<bool> managerOpenShared { false };

    std::int32_t getRegistryGeneration() const noexcept { return registryGeneration.load (std::memory_order_acquire); }
    std::int32_t getLinkGeneration() const noexcept { return linkGeneration.load (std::memory_order_acquire); }

    /** Reads a LinkPair for tests, tools and the editor (lock); nullopt when absent. */
    std::optional<LinkPair> findPair (std::int32_t a, std::int32_t b);
    /** Reads an instance's hit-time slot for tests and tools (lock); nullopt when it has none. */
    std::optional<HitTimeSlot> findHitSlot (std::int32_t idHash);

    //==============================================================================
    // Audio thread: a single try-lock each, no allocation. False = lock busy or nothing done.

    /** A mode or snare position change; bumps registryGeneration when something changed.
        [audio thread] */
    bool updateMode (std::string_view id, int mode, int snarePosition) noexcept;

    /** Stores the instance's fingerprint and LINK state. A new valid fingerprint counts as a
        change: its version moves on, its unkept pairs are dropped and its hit times cleared.
        An invalid one is stored too (peers stop using it) but is no change. [audio thread] */
    bool publishFingerprint (std::string_view id, const Fingerprint& fp, int mode, bool linkEnabled, int snarePosition, double lowCentroidHz) noexcept;

    /** The linked peers of `ownId` with the generations and the locked partners and pairs among
        them, all from one try-lock; on busy `out` is untouched. [audio thread] */
    bool refreshPeers (std::string_view ownId, PeerView& out) noexcept;

    /** Adds a hit time for the link analysis; skipped when all hit-time slots are taken.
        [audio thread] */
    bool recordHitTime (std::int32_t idHash, double timeMs) noexcept;

    /** The instance's hit times changed their time base (host playhead or monotonic clock): its
        ring starts again, so times of two bases are never compared. [audio thread] */
    bool restartHitTimes (std::int32_t idHash) noexcept;

    /** Updates the instance's side-chain levels; tom and snare-top instances call it.
        The record is made at registration. [audio thread] */
    bool writeLevels (std::int32_t idHash, float levelA, float levelB, bool snareTop) noexcept;

    /** Largest levelA × (4.8 when snare top else 0.5) and largest levelB over group-compatible
        other records not locked to this instance; both 0 when the lock is busy. [audio thread] */
    bool readLevels (std::int32_t idHash, float& maxWeightedA, float& maxB) noexcept;

    /** Offers a linear peak level; returns the current shared reference in dB. [audio thread] */
    float updateSharedPeakReference (double peakLevel) noexcept { return peakReference.update (peakLevel); }
    float getSharedPeakRefDb() const noexcept { return peakReference.getDb(); }

private:
    struct LevelRecord
    {
        float levelA = 0.0f, levelB = 0.0f;
        bool snareTop = false;
    };

    /** (own id, other id), compared by code points, own first; looked up without building strings. */
    struct PeerKeyLess
    {
        using is_transparent = void;
        using View = std::pair<std::string_view, std::string_view>;
        static View view (const std::pair<std::string, std::string>& key) noexcept { return { key.first, key.second }; }
        static View view (const View& key) noexcept { return key; }

        template <typename A, typename B>
        bool operator() (const A& a, const B& b) const noexcept
        {
            return view (a) < view (b);
        }
    };

    std::mutex mutex;
    std::map<std::string, InstanceEntry, std::less<>> entries;
    std::map<std::pair<std::string, std::string>, bool, PeerKeyLess> peerExclusions;
    std::map<std::string, PendingEntry, std::less<>> pending;
    std::atomic<std::int32_t> registryGeneration { 0 };
    std::array<HitTimeSlot, numHitSlots> hitSlots {};
    std::map<PairKey, LinkPair> linkPairs;
    std::atomic<std::int32_t> linkGeneration { 0 };
    std::vector<std::int32_t> manualOrder;
    bool manualOrderSet = false;
    SharedPeakReference peakReference;
    std::map<std::uint32_t, LevelRecord> levelBoard;
    std::optional<double> lastPassMs;

    // Helpers that assume the lock is held: the mutex is not recursive.
    std::unique_lock<std::mutex> lockForMessageThread();
    void eraseMarkedPairsLocked();
    InstanceEntry* findEntryLocked (std::string_view id) noexcept;
    InstanceEntry* firstEntryWithHashLocked (std::int32_t idHash) noexcept;
    std::int32_t groupOfHashLocked (std::int32_t idHash) noexcept;
    const LinkPair* livePairLocked (std::int32_t a, std::int32_t b) const noexcept;
    bool pairLockedLocked (std::int32_t a, std::int32_t b) const noexcept;
    LinkPair& pairForLocked (std::int32_t a, std::int32_t b);
    HitTimeSlot* slotOfLocked (std::int32_t idHash) noexcept;
    void rememberPendingLocked (const InstanceEntry& entry, bool keepName);
    void markPairsForErasureLocked (std::int32_t idHash) noexcept;
    void makeMutualClaimsLocked();
    void correlateModeLocked (const std::vector<std::pair<std::int32_t, std::int32_t>>& members);
    void bumpRegistryGeneration() noexcept { registryGeneration.fetch_add (1, std::memory_order_acq_rel); }
    void bumpLinkGeneration() noexcept { linkGeneration.fetch_add (1, std::memory_order_acq_rel); }
};
} // namespace hoopvane
