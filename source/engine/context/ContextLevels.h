#pragma once

#include "engine/dsp/BiquadPair.h"

namespace hoopvane
{
/** How loud one signal plays over seconds, as the context stage hears it: its low part above
    120 Hz and its high part above 2 kHz, each through a fast and then a slow follower. Each signal
    path owns one, so the drum's microphone and the side chain never share a filter or follower
    state (two signals through one state would filter neither).

    prepare() and reset() run on the preparation thread; process() on the audio thread.
*/
class ContextLevels
{
public:
    /** Designs the filters and follower coefficients for the rate and resets. */
    void prepare (double sampleRate) noexcept;

    /** Filter and follower states to 0. */
    void reset() noexcept;

    /** Filters one sample; the followers move only when updateFollowers is set, so a hit of the
        drum itself does not count as the kit's loudness. [audio thread] */
    void process (double x, bool updateFollowers) noexcept;

    /** The slow low level (L3). */
    double getSlowLow() const noexcept { return slow.state[0]; }
    /** The slow high level (H2). */
    double getSlowHigh() const noexcept { return slow.state[1]; }

private:
    /** Two AttackReleaseFollowers, the low part's in lane 0 and the high part's in lane 1, with
        the same operations lane by lane. */
    struct FollowerPair
    {
        DoublePair attack {}, release {}, state {};

        DoublePair process (DoublePair x) noexcept;
    };

    BiquadPair bands; ///< the low part in lane 0, the high part in lane 1
    FollowerPair fast, slow;
};
} // namespace hoopvane
