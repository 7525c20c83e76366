/*
 * Appends a Lock for each registry pair, across all drum modes, that is locked now but was not
 * locked at the previous call.
 */
#include "LinkLog.h"

#include "engine/DrumMode.h"
#include "link/SharedInstanceRegistry.h"

#include <algorithm>

namespace hoopvane::render
{
void LinkLog::observe (RenderPhase phase, int passIndex, double seconds)
{
    auto& registry = SharedInstanceRegistry::get();
    std::vector<std::pair<std::uint32_t, std::uint32_t>> current;
    for (int mode = 0; mode < numDrumModes; ++mode)
        for (const auto& key : registry.lockedPairsForMode (mode))
            current.emplace_back (key.lo, key.hi);

    // A pair that unlocks and later locks again is logged a second time, because lockedNow holds
    // only the previous call's pairs.
    for (const auto& pair : current)
        if (std::find (lockedNow.begin(), lockedNow.end(), pair) == lockedNow.end())
            locks.push_back ({ (std::int32_t) pair.first, (std::int32_t) pair.second, phase, passIndex, seconds });

    lockedNow = std::move (current);
}
} // namespace hoopvane::render
