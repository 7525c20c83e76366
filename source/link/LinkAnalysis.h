#pragma once

#include "HitTimeSlot.h"
#include "LinkPair.h"

namespace hoopvane
{
/** An instance's recorded hit times, newest first, kept to the plausible range. */
struct HitList
{
    double timesMs[HitTimeSlot::capacity] {};
    int size = 0;

    double newest() const noexcept { return timesMs[0]; }
};

HitList readHitList (const HitTimeSlot& slot) noexcept;

/** One analysis step for a pair of instances of the same drum, X being the one that comes
    first in the registry's key order: counts the new hits of the shorter list as
    opportunities, checks each for a coincident hit of the other instance, decides lock or
    rejection from the outcomes and the earlier hit-time differences, then folds this step's
    differences (always Y's time minus X's) into the statistics.
    Returns true when the pair became locked. */
bool analysePair (LinkPair& pair, const HitList& x, const HitList& y) noexcept;
} // namespace hoopvane
