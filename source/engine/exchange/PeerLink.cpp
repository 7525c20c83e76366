/*
 * Keeps a copy of the registry's peer view and a PeerSet derived from it. refresh() copies the
 * view under the registry's try-lock, compares its generation counters with the ones last seen to
 * report what changed, and rebuilds the peer set from the listened-to entries. The lookups then
 * scan that copy. The publishing calls reach the registry only once an instance id is set, and a
 * mode change is held as pending and retried until the registry accepts it.
 */
#include "PeerLink.h"

#include "link/SharedInstanceRegistry.h"

namespace hoopvane
{
void PeerLink::setInstanceId (std::string_view id) noexcept
{
    copyText (instanceId, sizeof (instanceId), id, idBufferBytes - 1);
}

void PeerLink::reset() noexcept
{
    view.count = view.total = 0;
    view.numLockedPartners = view.numLockedPairs = 0;
    peerSet = {};
    haveView = false;
}

PeerLink::Refresh PeerLink::refresh (std::int32_t ownHash) noexcept
{
    Refresh result;
    // Without an id, or when refreshPeers fails, every flag stays false and the peer set is not
    // rebuilt.
    if (! hasInstanceId() || ! SharedInstanceRegistry::get().refreshPeers (instanceId, view))
        return result;

    result.refreshed = true;
    // The first view after construction or reset() reports both changes, because no generation has
    // been seen yet.
    result.registryChanged = ! haveView || view.registryGeneration != seenRegistryGeneration;
    result.linkChanged = ! haveView || view.linkGeneration != seenLinkGeneration;
    seenRegistryGeneration = view.registryGeneration;
    seenLinkGeneration = view.linkGeneration;
    haveView = true;
    rebuildPeerSet (ownHash);
    return result;
}

bool PeerLink::isListenedTo (int i) const noexcept
{
    // A peer counts only if it is in use in the view and its session group is compatible with this
    // instance's own group.
    return view.peerUsed[i] && groupCompatible (view.peers[i].sessionGroupID, view.ownGroup);
}

void PeerLink::rebuildPeerSet (std::int32_t ownHash) noexcept
{
    peerSet.numPeers = 0;
    // This instance's own hash is skipped, and at most PeerSet::maxPeers hashes are kept;
    // listened-to entries beyond that are dropped.
    for (int i = 0; i < view.count && peerSet.numPeers < PeerSet::maxPeers; ++i)
        if (isListenedTo (i) && view.peers[i].idHash != ownHash)
            peerSet.peers[peerSet.numPeers++] = view.peers[i].idHash;

    // Both lists are clamped to the PeerSet capacity before copying, so a longer list in the view
    // is cut short.
    peerSet.numLockedPartners = std::min (view.numLockedPartners, PeerSet::maxPartners);
    std::copy (view.lockedPartners, view.lockedPartners + peerSet.numLockedPartners, peerSet.lockedPartners);
    peerSet.numLockedPairs = std::min (view.numLockedPairs, PeerSet::maxPairs);
    std::copy (view.lockedPairs, view.lockedPairs + peerSet.numLockedPairs, peerSet.lockedPairs);
}

const Fingerprint* PeerLink::peerFingerprint (DrumMode mode) const noexcept
{
    // The first match in view order wins when two listened-to peers share a mode.
    for (int i = 0; i < view.count; ++i)
        if (isListenedTo (i) && view.peers[i].mode == toIndex (mode) && view.peers[i].publishedFingerprint.valid)
            return &view.peers[i].publishedFingerprint;
    return nullptr;
}

int PeerLink::otherDrumFingerprints (const Fingerprint* (&out)[PeerView::maxPeers]) const noexcept
{
    int count = 0;
    for (int i = 0; i < view.count; ++i)
    {
        const auto& peer = view.peers[i];
        // Locked partners are left out because they are the same drum; only the other drums are
        // returned.
        if (isListenedTo (i) && peer.publishedFingerprint.valid && ! peerSet.isLockedPartner (peer.idHash))
            out[count++] = &peer.publishedFingerprint;
    }
    return count;
}

const EntrySnapshot* PeerLink::lockedSnarePartner() const noexcept
{
    for (int i = 0; i < view.count; ++i)
    {
        const auto& peer = view.peers[i];
        if (isListenedTo (i) && peer.mode == toIndex (DrumMode::snare) && peerSet.isLockedPartner (peer.idHash))
            return &peer;
    }
    return nullptr;
}

void PeerLink::requestModeUpdate (DrumMode mode, int snarePosition) noexcept
{
    modeUpdatePending = true;
    pendingMode = mode;
    pendingSnarePosition = snarePosition;
}

void PeerLink::retryModeUpdate() noexcept
{
    if (! modeUpdatePending || ! hasInstanceId())
        return;
    // The pending flag clears only on success, so a busy lock leaves the request for the next
    // block. A newer requestModeUpdate meanwhile replaces the pending mode.
    if (SharedInstanceRegistry::get().updateMode (instanceId, toIndex (pendingMode), pendingSnarePosition))
        modeUpdatePending = false;
}

void PeerLink::publish (const Fingerprint& fingerprint, DrumMode mode, bool linkOn, int snarePosition) noexcept
{
    if (hasInstanceId())
        SharedInstanceRegistry::get().publishFingerprint (instanceId, fingerprint, toIndex (mode), linkOn, snarePosition, fingerprint.lowCentroidHz);
}
} // namespace hoopvane
