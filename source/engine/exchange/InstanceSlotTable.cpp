/*
 * Implements the process-wide slot table. get() hands out one static instance. A slot is taken and
 * given back by compare-and-swap on its owner hash, and every other field is set by a plain
 * relaxed store that only the owner makes. An owner acquires a slot, stamps each envelope, gate,
 * claim or silent write with the shared clock, and releases the slot when done. Readers copy a
 * whole slot with read() or a single field with the narrow getters. Owner hash 0 means free
 * everywhere, so a zero hash can neither take nor release a slot.
 */
#include "InstanceSlotTable.h"

namespace hoopvane
{
namespace
{
    // Static storage is zero-initialised, so every owner hash starts at 0 (free) and
    // gateOpenedAtPlusOne at 0 (never opened) without any set-up call.
    InstanceSlotTable processSlots; // static storage: zero at load

    constexpr auto relaxed = std::memory_order_relaxed;
} // namespace

InstanceSlotTable& InstanceSlotTable::get() noexcept
{
    return processSlots;
}

int InstanceSlotTable::acquire (std::int32_t ownerHash) noexcept
{
    // A zero hash is refused because it could not be told apart from a free slot.
    if (ownerHash == 0)
        return noSlot; // 0 marks a free slot

    // Looking up an existing slot first lets the owner call acquire on every block and get the
    // same slot back rather than a second one.
    if (const int owned = find (ownerHash); owned != noSlot)
        return owned;

    for (int i = 0; i < numSlots; ++i)
    {
        std::int32_t expected = 0;
        // The swap succeeds only while the slot still holds 0, so of two instances racing for slot
        // i only one wins; the loser moves on to i + 1.
        if (slots[i].ownerHash.compare_exchange_strong (expected, ownerHash, std::memory_order_acq_rel))
            return i;
    }
    // All slots are taken. The write calls then do nothing for this owner, because isValid rejects
    // noSlot.
    return noSlot;
}

void InstanceSlotTable::release (int slot, std::int32_t ownerHash) noexcept
{
    if (! isValid (slot) || ownerHash == 0)
        return;

    // The published gate, opening time and level are cleared, so the next owner of the slot does
    // not inherit an open gate or an old level.
    slots[slot].gateOpen.store (0, relaxed);
    slots[slot].gateOpenedAtPlusOne.store (0, relaxed);
    slots[slot].envelopeLevel.store (0.0f, relaxed);
    auto expected = ownerHash;
    // The swap frees the slot only if this hash still owns it; if another hash holds it, ownership
    // stays with that hash.
    slots[slot].ownerHash.compare_exchange_strong (expected, 0, std::memory_order_acq_rel);
}

void InstanceSlotTable::writeEnvelope (int slot, float envelopeLevel, std::int64_t clock) noexcept
{
    if (! isValid (slot))
        return;
    slots[slot].envelopeLevel.store (envelopeLevel, relaxed);
    // Every writer stamps lastWriteClock; readers compare it with the shared clock to tell a live
    // owner from one that has stopped.
    slots[slot].lastWriteClock.store (clock, relaxed);
}

void InstanceSlotTable::writeGateOpened (int slot, int mode, bool snareBottom, float hfLfRatio, float env, std::int64_t clock) noexcept
{
    if (! isValid (slot))
        return;
    auto& s = slots[slot];
    s.mode.store (mode, relaxed);
    s.snareBottomActive.store (snareBottom ? 1 : 0, relaxed);
    s.hfLfRatio.store (hfLfRatio, relaxed);
    s.env.store (env, relaxed);
    s.gateOpen.store (1, relaxed);
    // Stored plus one so that 0 keeps meaning never opened: an opening at clock 0 stores 1, and
    // read() gives back 0. An untouched slot stores 0 and reads as -1 (notOpened).
    s.gateOpenedAtPlusOne.store (clock + 1, relaxed);
    s.lastWriteClock.store (clock, relaxed);
}

// Leaves hfLfRatio, env and gateOpenedAtPlusOne as the last opening wrote them, so readers still
// see when and how the gate last opened.
void InstanceSlotTable::writeGateClosed (int slot, int mode, bool snareBottom, std::int64_t clock) noexcept
{
    if (! isValid (slot))
        return;
    auto& s = slots[slot];
    s.mode.store (mode, relaxed);
    s.snareBottomActive.store (snareBottom ? 1 : 0, relaxed);
    s.gateOpen.store (0, relaxed);
    s.lastWriteClock.store (clock, relaxed);
}

void InstanceSlotTable::writeClaim (int slot, float level, std::int64_t claimTime, std::int64_t clock) noexcept
{
    if (! isValid (slot))
        return;
    auto& s = slots[slot];
    s.claimLevel.store (level, relaxed);
    s.claimTime.store (claimTime, relaxed);
    // The count is raised after the level and time are stored, and read() acquire-loads it before
    // loading them. A reader that sees the new count therefore also sees that claim's level and
    // time, or later ones.
    s.claimCounter.fetch_add (1, std::memory_order_acq_rel);
    s.lastWriteClock.store (clock, relaxed);
}

// Mode and claim fields are left alone; only the gate and level go quiet, while the clock stamp
// keeps the slot counting as live.
void InstanceSlotTable::writeSilent (int slot, std::int64_t clock) noexcept
{
    if (! isValid (slot))
        return;
    slots[slot].gateOpen.store (0, relaxed);
    slots[slot].envelopeLevel.store (0.0f, relaxed);
    slots[slot].lastWriteClock.store (clock, relaxed);
}

bool InstanceSlotTable::read (int slot, SlotReading& out) const noexcept
{
    if (! isValid (slot))
        return false;

    const auto& s = slots[slot];
    // On a free slot only out.ownerHash is set (to 0); the other fields of out keep whatever they
    // held before.
    out.ownerHash = s.ownerHash.load (std::memory_order_acquire);
    if (out.ownerHash == 0)
        return false;

    // Each field is a separate load, so one copy can mix fields from two consecutive writes of the
    // owner.
    out.mode = s.mode.load (relaxed);
    out.gateOpen = s.gateOpen.load (relaxed) != 0;
    out.snareBottomActive = s.snareBottomActive.load (relaxed) != 0;
    out.hfLfRatio = s.hfLfRatio.load (relaxed);
    out.env = s.env.load (relaxed);
    out.claimCounter = s.claimCounter.load (std::memory_order_acquire);
    out.claimLevel = s.claimLevel.load (relaxed);
    out.claimTime = s.claimTime.load (relaxed);
    out.envelopeLevel = s.envelopeLevel.load (relaxed);
    out.lastWriteClock = s.lastWriteClock.load (relaxed);
    out.gateOpenedAt = s.gateOpenedAtPlusOne.load (relaxed) - 1;
    return true;
}

std::int32_t InstanceSlotTable::ownerOf (int slot) const noexcept
{
    return isValid (slot) ? slots[slot].ownerHash.load (std::memory_order_acquire) : 0;
}

int InstanceSlotTable::find (std::int32_t ownerHash) const noexcept
{
    // The ownerHash != 0 test in the loop condition makes a zero hash return noSlot at once,
    // instead of matching the first free slot.
    for (int i = 0; ownerHash != 0 && i < numSlots; ++i)
        if (slots[i].ownerHash.load (std::memory_order_acquire) == ownerHash)
            return i;
    return noSlot;
}

float InstanceSlotTable::envelopeOf (int slot) const noexcept
{
    // An out-of-range slot reads as level 0, and lastWriteOf gives clock 0 for it.
    return isValid (slot) ? slots[slot].envelopeLevel.load (relaxed) : 0.0f;
}

std::int64_t InstanceSlotTable::lastWriteOf (int slot) const noexcept
{
    return isValid (slot) ? slots[slot].lastWriteClock.load (relaxed) : 0;
}

void InstanceSlotTable::resetForTests() noexcept
{
    // Every field of every slot goes back to zero, owner hashes included, so all slots read free
    // afterwards.
    for (auto& s : slots)
    {
        s.ownerHash.store (0);
        s.mode.store (0);
        s.gateOpen.store (0);
        s.snareBottomActive.store (0);
        s.hfLfRatio.store (0.0f);
        s.env.store (0.0f);
        s.claimCounter.store (0);
        s.claimLevel.store (0.0f);
        s.claimTime.store (0);
        s.envelopeLevel.store (0.0f);
        s.lastWriteClock.store (0);
        s.gateOpenedAtPlusOne.store (0);
    }
}
} // namespace hoopvane
