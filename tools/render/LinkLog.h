#pragma once

#include "SessionRender.h"

#include <cstdint>
#include <vector>

namespace hoopvane::render
{
/** Watches the shared registry during a render and remembers when each pair of instances got
    locked as one source, so the tool can tell the user which microphones it found to share a
    drum and how long that took. */
class LinkLog
{
public:
    struct Lock
    {
        std::int32_t hashA = 0, hashB = 0;
        RenderPhase phase = RenderPhase::rendering;
        int passIndex = 0; ///< 0 for the first pass of the render
        double seconds = 0.0; ///< into the pass
    };

    /** Records the pairs locked now that were not locked at the previous call. [message thread] */
    void observe (RenderPhase phase, int passIndex, double seconds);

    const std::vector<Lock>& getLocks() const noexcept { return locks; }

private:
    std::vector<std::pair<std::uint32_t, std::uint32_t>> lockedNow;
    std::vector<Lock> locks;
};
} // namespace hoopvane::render
