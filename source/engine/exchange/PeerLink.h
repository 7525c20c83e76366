#pragma once

#include "PeerSet.h"
#include "engine/DrumMode.h"
#include "engine/detection/Fingerprint.h"
#include "link/PeerView.h"

#include <cstdint>
#include <string_view>

namespace hoopvane
{
/** The engine's view of the registry: its own id, the linked peers it copied on its last
    phase-0 block, the partners and pairs locked among them, and the calls that keep the
    registry informed of this instance (mode changes, fingerprint publishing).

    Real-time contract: setInstanceId() runs on the message thread between blocks; everything
    else runs on the audio thread, and every registry call is a single try-lock whose failure
    keeps the previous view, so a busy lock never reads as "no peers". */
class PeerLink
{
public:
    /** What one refresh found out. */
    struct Refresh
    {
        bool refreshed = false; ///< the lock was free and the view is new
        bool registryChanged = false; ///< peers came, went or changed their fingerprints
        bool linkChanged = false; ///< the locked pairs changed
    };

    /** The instance id the registry knows this instance by (32 hex digits). [message thread] */
    void setInstanceId (std::string_view id) noexcept;
    bool hasInstanceId() const noexcept { return instanceId[0] != '\0'; }

    /** Forgets the copied view (the registry keeps the truth). */
    void reset() noexcept;

    /** Copies the linked peers and their locks from the registry. [audio thread] */
    Refresh refresh (std::int32_t ownHash) noexcept;

    const PeerSet& getPeerSet() const noexcept { return peerSet; }
    const PeerView& getView() const noexcept { return view; }

    /** The fingerprint of a listened-to peer in the given mode, or null. */
    const Fingerprint* peerFingerprint (DrumMode mode) const noexcept;

    /** The valid fingerprints of the peers that are not locked to this instance: the other
        drums, whose bleed this one must tell from its own. Returns the count. */
    int otherDrumFingerprints (const Fingerprint* (&out)[PeerView::maxPeers]) const noexcept;

    /** The first listened-to snare peer locked to this instance, or null. */
    const EntrySnapshot* lockedSnarePartner() const noexcept;

    /** Asks for the registry to learn a new mode; retried on every block until the lock is free. */
    void requestModeUpdate (DrumMode mode, int snarePosition) noexcept;
    /** [audio thread] */
    void retryModeUpdate() noexcept;

    /** [audio thread] */
    void publish (const Fingerprint& fingerprint, DrumMode mode, bool linkOn, int snarePosition) noexcept;

private:
    bool isListenedTo (int peerIndex) const noexcept;
    void rebuildPeerSet (std::int32_t ownHash) noexcept;

    char instanceId[idBufferBytes] {};
    PeerView view;
    PeerSet peerSet;
    bool haveView = false;
    std::int32_t seenRegistryGeneration = 0, seenLinkGeneration = 0;

    bool modeUpdatePending = false;
    DrumMode pendingMode = DrumMode::tom;
    int pendingSnarePosition = 0;
};
} // namespace hoopvane
