/*
 * A single slot guarded by an atomic state: empty, writing, ready, reading. post claims writing
 * from any state but reading, fills the slot and marks it ready; take claims ready→reading, copies
 * the slot out and empties it.
 */
#include "RestoredEngineData.h"

#include <thread>

namespace hoopvane
{
void RestoreMailbox::post (const RestoredEngineData& data) noexcept
{
    for (;;)
    {
        int expected = state.load (std::memory_order_acquire);
        // A post over ready replaces the waiting data. compare_exchange_weak may fail spuriously,
        // so the loop retries.
        if (expected != reading && state.compare_exchange_weak (expected, writing, std::memory_order_acq_rel))
            break;
        std::this_thread::yield(); // the audio thread is copying the previous restore out
    }

    slot = data;
    state.store (ready, std::memory_order_release);
}

bool RestoreMailbox::take (RestoredEngineData& out, int requiredMode) noexcept
{
    int expected = ready;
    if (! state.compare_exchange_strong (expected, reading, std::memory_order_acq_rel))
        return false;

    if (requiredMode != anyMode && toIndex (slot.mode) != requiredMode)
    {
        // Putting ready back keeps the restore for a later take whose mode matches.
        state.store (ready, std::memory_order_release);
        return false;
    }

    out = slot;
    state.store (empty, std::memory_order_release);
    return true;
}
} // namespace hoopvane
