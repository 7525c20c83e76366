#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>

namespace hoopvane
{
/** What each instance's microphone heard lately in its high bands (3.5 to 7 kHz: a snare's
    wires, a cymbal's sizzle), on the shared clock, so that a snare top can ask its bottom
    microphone how loud a sound was there at the moment it began on the top.

    The top's and the bottom's blocks run in either order within a processing cycle, so the
    reader waits until the writer has passed the window it asks for; the history reaches back
    far enough for a host block or two. One ring per slot of the InstanceSlotTable, in static
    storage, zero at load; each entry is the largest energy of an 8-sample step. Lock-free: the
    owner writes entries with relaxed stores and then publishes how far it has written with a
    release store; a reader that finds the window overwritten while it read gets nothing.
    [audio thread] */
class HighBandHistory
{
public:
    static constexpr int samplesPerEntry = 8;
    static constexpr int numEntries = 1024;
    /** How far back a window may start behind the writer, in samples. */
    static constexpr std::int64_t spanSamples = (std::int64_t) samplesPerEntry * (numEntries - 1);

    static HighBandHistory& get() noexcept;

    /** The owner of `slot`, once per sample: `energy` at shared-clock sample `clock`. Samples
        must come in clock order; a jump starts the current step afresh. */
    void write (int slot, std::int64_t clock, float energy) noexcept;

    /** The largest energy in [from, to] (shared clock, inclusive) on `slot`; nothing when the
        owner has not written that far yet or has already written over its start. */
    std::optional<float> peak (int slot, std::int64_t from, std::int64_t to) const noexcept;

    /** Tests only. */
    void resetForTests() noexcept;

private:
    struct Ring
    {
        std::array<std::atomic<float>, numEntries> entries;
        std::atomic<std::int64_t> writtenTo; ///< last clock whose step is complete, plus one
        // The owner's running step, touched only by the owner's thread.
        std::int64_t stepClock;
        float stepPeak;
    };

    static std::size_t entryOf (std::int64_t clock) noexcept { return (std::size_t) ((clock / samplesPerEntry) % numEntries); }

    std::array<Ring, 16> rings;
};
} // namespace hoopvane
