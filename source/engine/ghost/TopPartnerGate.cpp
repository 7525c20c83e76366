/*
 * Tells a snare bottom whether the snare top locked to it has its gate open. isOpen() reads the
 * remembered slot first and scans every slot only when that read fails. It forgets the slot when
 * no slot holds a locked snare top.
 */
#include "TopPartnerGate.h"
#include "engine/DrumMode.h"

namespace hoopvane
{
namespace
{
    /** As long as a ghost note's window on the top. */
    constexpr double followSeconds = 0.03;
} // namespace

void TopPartnerGate::prepare (double sampleRate) noexcept
{
    // At 48 kHz, 0.03 s gives 1440 samples, the header's default.
    followSamples = (std::int64_t) (followSeconds * sampleRate);
    reset();
}

bool TopPartnerGate::isOpenAt (const SlotReading& top, std::int64_t now, std::int64_t followSamples) noexcept
{
    // A stamp later than now has not been reached on the shared clock yet.
    if (top.gateOpenedAt == SlotReading::notOpened || top.gateOpenedAt > now)
        return false;
    // A gate stamped open at 1000 and since closed still counts as open up to sample 2439 with
    // 1440 follow samples.
    return top.gateOpen || now - top.gateOpenedAt < followSamples;
}

bool TopPartnerGate::readTop (int slot, const PeerSet& peers, const InstanceSlotTable& table, SlotReading& out) noexcept
{
    return slot != InstanceSlotTable::noSlot && peers.isLockedPartner (table.ownerOf (slot)) && table.read (slot, out)
           && out.mode == toIndex (DrumMode::snare) && ! out.snareBottomActive;
}

bool TopPartnerGate::isOpen (const PeerSet& peers, const InstanceSlotTable& table, std::int64_t now) noexcept
{
    if (peers.numLockedPartners == 0)
    {
        reset();
        return false;
    }

    SlotReading r;
    if (readTop (slot, peers, table, r))
        return isOpenAt (r, now, followSamples);

    for (int i = 0; i < InstanceSlotTable::numSlots; ++i)
    {
        if (readTop (i, peers, table, r))
        {
            slot = i;
            return isOpenAt (r, now, followSamples);
        }
    }

    reset();
    return false;
}
} // namespace hoopvane
