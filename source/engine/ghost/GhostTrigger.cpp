/*
 * Tracks the locked snare-bottom partner's claim counter across calls, reporting a trigger only
 * when the counter moves on the same slot and owner as last time.
 */
#include "GhostTrigger.h"

namespace hoopvane
{
void GhostTrigger::reset() noexcept
{
    slot = InstanceSlotTable::noSlot;
    owner = 0;
    counter = 0;
}

GhostTrigger::Reading GhostTrigger::read (const PeerSet& peers, const InstanceSlotTable& table) noexcept
{
    Reading result;
    // With no locked partner the tracked triple is dropped, so one that appears later resyncs
    // first.
    if (peers.numLockedPartners == 0)
    {
        reset();
        return result;
    }

    for (int i = 0; i < InstanceSlotTable::numSlots; ++i)
    {
        if (! peers.isLockedPartner (table.ownerOf (i)))
            continue;
        SlotReading r;
        if (! table.read (i, r) || ! r.snareBottomActive)
            continue;

        result.bottomPartner = true;
        result.bottomSlot = i;
        // The owner is read again after the counter: a slot that changed hands mid-read resyncs.
        const bool sameSource = i == slot && r.ownerHash == owner && table.ownerOf (i) == owner;
        // A first sighting after a resync never triggers.
        result.trigger = sameSource && r.claimCounter != counter;
        slot = i;
        owner = r.ownerHash;
        counter = r.claimCounter;
        return result;
    }

    // No bottom partner found: forget it.
    reset();
    return result;
}
} // namespace hoopvane
