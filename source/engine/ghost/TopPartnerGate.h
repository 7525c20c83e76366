#pragma once

#include "engine/exchange/InstanceSlotTable.h"
#include "engine/exchange/PeerSet.h"

#include <cstdint>

namespace hoopvane
{
/** Watches, from a snare bottom, the snare top locked to it: whether the top has opened its gate
    on a hit. The top hears the snare's quiet notes well above its bleed, where the bottom hears
    them under its threshold.

    The top's gate counts as open from the moment it opened (its time stamp on the shared clock,
    so a top whose block ran first in this round is followed to the sample) while it stays open,
    and for at least the follow time: an opening that began and ended inside one of the top's
    blocks is still seen. The top's slot is remembered and checked first; the table is searched
    again only when that slot no longer belongs to a locked snare top. [audio thread] */
class TopPartnerGate
{
public:
    void prepare (double sampleRate) noexcept;
    void reset() noexcept { slot = InstanceSlotTable::noSlot; }

    /** Kept out of line: it runs on snare bottoms only, and inlined into the engine's sample
        loop it crowded the detector out of it. */
    [[gnu::noinline]] bool isOpen (const PeerSet& peers, const InstanceSlotTable& table, std::int64_t now) noexcept;

private:
    /** The reading of a locked snare top's slot, or false when the slot holds none. */
    static bool readTop (int slot, const PeerSet& peers, const InstanceSlotTable& table, SlotReading& out) noexcept;

    static bool isOpenAt (const SlotReading& top, std::int64_t now, std::int64_t followSamples) noexcept;

    int slot = InstanceSlotTable::noSlot;
    std::int64_t followSamples = 1440;
};
} // namespace hoopvane
