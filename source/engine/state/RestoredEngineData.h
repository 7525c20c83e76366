#pragma once

#include "engine/DrumMode.h"
#include "engine/detection/Fingerprint.h"
#include "engine/detection/LearnedStatistics.h"

#include <atomic>

namespace hoopvane
{
/** What a state restore hands to the audio thread: the learned fingerprint, its statistics and
    the drum mode the project was saved with. Plain data. */
struct RestoredEngineData
{
    Fingerprint fingerprint;
    bool snareBottom = false;
    DrumMode mode = DrumMode::tom;
    LearnedStatistics statistics;
};

/** A single-slot mailbox from the message thread to the audio thread. The poster may wait for a
    take in progress (a copy of a few hundred bytes); the taker never waits. A newer post
    replaces one not yet taken. */
class RestoreMailbox
{
public:
    /** [message thread] */
    void post (const RestoredEngineData& data) noexcept;
    static constexpr int anyMode = -1;

    /** Copies the posted data out and empties the mailbox; false when nothing waits. With a
        required mode, a restore saved for another drum mode stays until the block's parameters
        show its mode, so the mode change of the restore itself never discards it. [audio thread] */
    bool take (RestoredEngineData& out, int requiredMode = anyMode) noexcept;
    /** A posted restore that the audio thread has not taken yet. */
    bool isWaiting() const noexcept { return state.load (std::memory_order_acquire) == ready; }

private:
    enum : int
    {
        empty,
        writing,
        ready,
        reading
    };

    std::atomic<int> state { empty };
    RestoredEngineData slot;
};
} // namespace hoopvane
