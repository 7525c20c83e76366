#pragma once

#include "BleedEvidence.h"
#include "BleedProfileList.h"
#include "BleedProfileTable.h"
#include "EvidenceSmoothing.h"
#include "PendingSavedProfiles.h"
#include "ProfileRequests.h"
#include "engine/exchange/InstanceSlotTable.h"
#include "engine/exchange/PeerSet.h"
#include "engine/exchange/RemoteHitSlots.h"
#include "link/PeerView.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace hoopvane
{
/** Learns, per linked source, the bleed its hits leave on this microphone (delay, level ratio,
    spectrum) and judges each sample against the remote hits: the bleed probability, the held
    suspicion, the consistency flag, the duck gain and the bleed equaliser.

    Two microphones locked as one drum share one profile (keyed by the lower hash of the pair);
    sources locked to this instance are its own drum and are never learned or judged as bleed.

    Real-time contract: prepare() and the message-thread calls never wait on the audio thread;
    everything marked [audio thread] allocates nothing and waits on nothing. Requests from the
    message thread (resets, restored profiles) reach the table only at a block start. */
class BleedProfiles
{
public:
    static constexpr int capacity = BleedProfileTable::capacity;

    void prepare (double sampleRate) noexcept;
    /** Forgets the per-sample state (held suspicion, duck limits, arrivals, pending snapshots);
        the profiles stay. */
    void reset() noexcept;

    // Block start [audio thread]
    /** Applies queued resets and takes over restored profiles. With the peer set, a reset of
        either microphone of a locked pair resets the profile they share. */
    void applyRequests (const PeerSet* peers = nullptr) noexcept;
    /** After a registry refresh that changed the registry or the links: resets the profile of a
        source whose known fingerprint version changed (the first sight only records it) and
        installs restored profiles whose source is now present by name. */
    void onRegistryChange (const PeerView& view) noexcept;

    /** [audio thread] */
    BleedEvidence process (const BleedSampleInputs& in, const RemoteHitSlots& slots, const PeerSet& peers) noexcept;

    /** No linked hit in the slots and nothing held or ducking: process() would find no evidence.
        [audio thread] */
    bool isIdle (const RemoteHitSlots& slots) const noexcept { return ! slots.anyActive() && isSettled(); }
    /** process() for an idle sample, without the inputs, which cost more to gather than the
        sample costs here. [audio thread] */
    BleedEvidence processIdle (double env) noexcept
    {
        previousEnv = env;
        return {};
    }

    // Block end [audio thread]
    void endBlock (int numSamples) noexcept;
    /** Phase-0 work: exports the profile list for the instance manager. */
    void publishList() noexcept;

    // Message thread
    /** Queues a reset of the source's profile for the next block start; false when the queue is full. */
    bool requestReset (std::int32_t sourceHash) noexcept { return requests.push (sourceHash); }
    /** The last exported list, never torn; returns its length. */
    int readList (ProfileListEntry (&out)[capacity]) const noexcept { return list.read (out); }

    // Saved state
    /** Drops the restored profiles still waiting for their source. [message thread] */
    void clearPendingSavedProfiles() noexcept { pending.clear(); }
    /** A restored profile waits until a peer of that name (first 19 code points) is linked.
        False when the name is empty or 16 already wait. [message thread] */
    bool addPendingSavedProfile (std::string_view sourceName, const BleedProfileData& data) noexcept
    {
        return pending.add (sourceName, data);
    }

    /** The active profile of a source, or null. For tests, tools and the saved state. */
    const BleedProfile* findProfile (std::int32_t sourceHash) const noexcept;
    /** Table order, for saving. */
    const BleedProfileTable& getTable() const noexcept { return table; }

private:
    /** What this stage remembers about one remote hit slot between samples. */
    struct SlotTrack
    {
        std::int32_t sourceHash = 0;
        std::int32_t key = 0; ///< the profile's source: the pair's lower hash for a locked pair
        bool ownDrum = false; ///< locked to this instance
        int profileIndex = BleedProfileTable::none;
        int tableSlot = InstanceSlotTable::noSlot; ///< where the source publishes its level
        std::int64_t eventTime = -1; ///< identifies the hit in the slot
        bool arrivalSeen = false; ///< its bleed's arrival has passed
    };

    static std::int32_t profileKey (std::int32_t sourceHash, const PeerSet& peers, bool& ownDrum) noexcept;

    bool canLearn (const BleedSampleInputs& in) const noexcept;
    bool isSettled() const noexcept { return hold.isIdle() && duck.isIdle(); }
    void follow (SlotTrack& track, const RemoteHitSlots::Slot& slot, int index, const PeerSet& peers) noexcept;
    static bool noteArrival (SlotTrack& track, std::int64_t eventTime, bool crossedArrivalLevel) noexcept;
    void learnFrom (SlotTrack& track, const RemoteHitSlots::Slot& slot, int group, int age, std::int64_t eventTime, bool arrival, const BleedSampleInputs& in, const PeerSet& peers) noexcept;
    const BleedProfile* profileOf (SlotTrack& track) noexcept;
    double sourceLevel (const SlotTrack& track) const noexcept;
    bool groupEqualises (int group, DrumMode mode) const noexcept;

    void rememberPeers (const PeerView& view) noexcept;
    int knownPeerIndex (std::int32_t hash) const noexcept;
    void installWaitingProfiles() noexcept;
    void applyReset (std::int32_t sourceHash, const PeerSet* peers) noexcept;

    // Rate constants
    int arrivalLimit = 3528; ///< int (0.08 fs)
    double fadePerSample = 1.0 / 3528.0;

    BleedProfileTable table;
    PendingSavedProfiles pending;
    ProfileRequests requests;
    BleedProfileList list;

    // The peers of the last registry change
    std::int32_t knownHashes[PeerView::maxPeers] {};
    std::int32_t knownVersions[PeerView::maxPeers] {};
    SourceName knownNames[PeerView::maxPeers] {};
    int numKnown = 0;
    PeerSet knownPeers;

    // Per-sample state
    std::array<std::array<SlotTrack, RemoteHitSlots::slotsPerGroup>, RemoteHitSlots::numGroups> tracks {};
    CurrentShape shape;
    SuspicionHold hold;
    DuckLimits duck;
    double previousEnv = 0.0;
    std::int64_t clock = 0; ///< samples processed; with a slot's age it names the hit
};
} // namespace hoopvane
