#include "TopPartnerGate.h"
#include "engine/DrumMode.h"

namespace hoopvane
{
bool TopPartnerGate::readTop (int slot, const PeerSet& peers, const InstanceSlotTable& table, SlotReading& out) noexcept
{
    return slot != InstanceSlotTable::noSlot && peers.isLockedPartner (table.ownerOf (slot)) && table.read (slot, out)
           && out.mode == toIndex (DrumMode::snare) && ! out.snareBottomActive;
}

bool TopPartnerGate::isOpen (const PeerSet& peers, const InstanceSlotTable& table) noexcept
{
    if (peers.numLockedPartners == 0)
    {
        reset();
        return false;
    }

    SlotReading r;
    if (readTop (slot, peers, table, r))
        return r.gateOpen;

    for (int i = 0; i < InstanceSlotTable::numSlots; ++i)
    {
        if (readTop (i, peers, table, r))
        {
            slot = i;
            return r.gateOpen;
        }
    }

    reset();
    return false;
}
} // namespace hoopvane
