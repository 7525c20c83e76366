/*
 * Keeps the per-slot high-band energy rings. The owning instance writes one energy per
 * shared-clock sample and folds each 8-sample step into that step's peak. It publishes completed
 * steps through writtenTo. A reader asks for the peak over a clock window and gets nothing unless
 * the whole window is complete and still inside the ring.
 */
#include "HighBandHistory.h"
#include "InstanceSlotTable.h"

#include <algorithm>

namespace hoopvane
{
namespace
{
    HighBandHistory processHistory; // static storage: zero at load

    static_assert (InstanceSlotTable::numSlots == 16, "one ring per slot");
} // namespace

HighBandHistory& HighBandHistory::get() noexcept
{
    return processHistory;
}

void HighBandHistory::write (int slot, std::int64_t clock, float energy) noexcept
{
    if (slot < 0 || slot >= (int) rings.size() || clock < 0)
        return;

    auto& r = rings[(size_t) slot];
    // The running peak restarts when the clock enters a new step or goes back: clock 15 then 16
    // gives steps 1 and 2.
    const std::int64_t step = clock / samplesPerEntry;
    if (step != r.stepClock / samplesPerEntry || clock < r.stepClock)
        r.stepPeak = 0.0f;
    r.stepClock = clock;
    r.stepPeak = std::max (r.stepPeak, energy);

    // The step's entry holds its peak so far; the step counts as written once it is complete.
    r.entries[entryOf (clock)].store (r.stepPeak, std::memory_order_relaxed);
    // Clock 7 completes step 0, so writtenTo becomes 8; writtenTo is always a multiple of 8.
    if ((clock + 1) % samplesPerEntry == 0)
        r.writtenTo.store (clock + 1, std::memory_order_release);
}

std::optional<float> HighBandHistory::peak (int slot, std::int64_t from, std::int64_t to) const noexcept
{
    if (slot < 0 || slot >= (int) rings.size() || from < 0 || to < from || to - from >= spanSamples)
        return std::nullopt;

    const auto& r = rings[(size_t) slot];
    const auto writtenTo = r.writtenTo.load (std::memory_order_acquire);
    // writtenTo above `to` means the step holding `to` is complete; more than spanSamples (8184)
    // behind the writer means the window's first entry has been reused.
    if (writtenTo <= to || writtenTo - from > spanSamples)
        return std::nullopt;

    float result = 0.0f;
    // Relaxed loads are enough here: the acquire load of writtenTo above orders them after the
    // owner's stores.
    for (auto step = from / samplesPerEntry; step <= to / samplesPerEntry; ++step)
        result = std::max (result, r.entries[entryOf (step * samplesPerEntry)].load (std::memory_order_relaxed));

    // The owner may have written over the window's start while it was read.
    if (r.writtenTo.load (std::memory_order_acquire) - from > spanSamples)
        return std::nullopt;
    return result;
}

void HighBandHistory::resetForTests() noexcept
{
    for (auto& r : rings)
    {
        for (auto& e : r.entries)
            e.store (0.0f);
        r.writtenTo.store (0);
        r.stepClock = 0;
        r.stepPeak = 0.0f;
    }
}
} // namespace hoopvane
