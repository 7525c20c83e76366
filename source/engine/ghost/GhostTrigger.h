#pragma once

#include "engine/exchange/InstanceSlotTable.h"
#include "engine/exchange/PeerSet.h"

#include <cstdint>

namespace hoopvane
{
/** Watches the snare-bottom microphone locked to this snare top: whether one is there, and when
    it claims a new hit (its claim counter moves), which is the moment a ghost note may open
    the top.

    The trigger follows one (slot, owner, counter) triple: when the bottom moves to another slot
    or the slot changes owner it resynchronises without triggering, and the owner is checked
    again after the counter is read, so a slot taken over mid-read never fires. [audio thread] */
class GhostTrigger
{
public:
    struct Reading
    {
        bool bottomPartner = false; ///< a locked partner publishes itself as a snare bottom
        bool trigger = false; ///< its claim counter moved since the last reading
        int bottomSlot = InstanceSlotTable::noSlot; ///< where that partner publishes
    };

    void reset() noexcept;

    Reading read (const PeerSet& peers, const InstanceSlotTable& table) noexcept;

private:
    int slot = InstanceSlotTable::noSlot;
    std::int32_t owner = 0;
    std::int32_t counter = 0;
};
} // namespace hoopvane
