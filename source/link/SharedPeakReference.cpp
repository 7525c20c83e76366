/*
 * Moves one shared dB reference from offered peak levels in two phases: proportional steps until
 * it has settled, then slow rises only.
 */
#include "SharedPeakReference.h"

#include <cmath>

namespace hoopvane
{
namespace
{
    constexpr double minimumPeak = 0.001;
    constexpr double lowestDb = -40.0, highestDb = 0.0;
    constexpr double settlingStep = 0.3, settledWithinDb = 3.0;
    constexpr double risingStep = 0.01, riseThresholdDb = 1.0;
} // namespace

float SharedPeakReference::update (double peakLevel) noexcept
{
    // Peaks at or below 0.001, or outside -40..0 dB, leave the reference unchanged.
    if (peakLevel <= minimumPeak)
        return getDb();

    const double d = 20.0 * std::log10 (peakLevel + 1.0e-10);
    if (d < lowestDb || d > highestDb)
        return getDb();

    double ref = refDb.load (std::memory_order_relaxed);
    if (! settled.load (std::memory_order_relaxed))
    {
        // Settling moves 30% of the gap: from -10 toward steady -20 dB it goes -13, -15.1, -16.57,
        // -17.6 and then counts as settled, being within 3 dB. After that only peaks more than 1
        // dB above raise it, by 1% of the gap.
        ref += settlingStep * (d - ref);
        if (std::abs (d - ref) < settledWithinDb)
            settled.store (true, std::memory_order_relaxed);
    }
    else if (d > ref + riseThresholdDb)
    {
        ref += risingStep * (d - ref);
    }

    refDb.store ((float) ref, std::memory_order_relaxed);
    return (float) ref;
}

void SharedPeakReference::reset() noexcept
{
    refDb.store (initialDb, std::memory_order_relaxed);
    settled.store (false, std::memory_order_relaxed);
}
} // namespace hoopvane
