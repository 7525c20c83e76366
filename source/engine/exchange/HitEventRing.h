#pragma once

#include <atomic>
#include <cstdint>

namespace hoopvane
{
/** What one instance tells the others about a sound it just heard. */
struct HitEvent
{
    enum Type : std::uint8_t
    {
        hit = 0,
        claim = 4
    };

    std::int32_t sourceHash = 0;
    std::int64_t time = 0; ///< shared clock + sample index in the sender's block
    std::uint8_t type = hit;
    std::uint8_t mode = 0;
    std::uint8_t match = 0; ///< × 255
    std::uint8_t level = 0; ///< × 255
};

/** The process-wide, lock-free ring in which every instance posts its hits and claims.

    Each write takes a ticket from the write count; the ticket decides the entry (ticket mod 64)
    and the sequence number that marks the entry complete (2 × ticket + 2), so a reader accepts
    exactly the write it expects and never a stale or half-written one. A writer that finds its
    entry still held by a slow writer of the previous lap drops its event instead of spinning.
    All state is atomic and zero by static initialisation; nothing here allocates or waits. */
class HitEventRing
{
public:
    static constexpr int capacity = 64;

    enum class ReadResult
    {
        accepted,
        notYetWritten, ///< the write for this ticket has not completed (or was dropped)
        overwritten ///< a later lap already replaced the entry
    };

    /** The one ring of the process. */
    static HitEventRing& get() noexcept;

    /** [audio thread] */
    void write (const HitEvent& event) noexcept;

    /** Copies the event of one ticket. [any thread] */
    ReadResult read (std::int64_t ticket, HitEvent& out) const noexcept;

    std::int64_t getWriteCount() const noexcept { return writeCount.load (std::memory_order_acquire); }

    /** Tests only: an empty ring. Never call while instances process. */
    void resetForTests() noexcept;

private:
    struct Entry
    {
        std::atomic<std::int32_t> sourceHash;
        std::atomic<std::int64_t> time;
        std::atomic<std::uint32_t> packed; ///< type, mode, match, level
    };

    static std::int64_t completeSequence (std::int64_t ticket) noexcept { return 2 * ticket + 2; }

    std::atomic<std::int64_t> writeCount;
    Entry entries[capacity];
    std::atomic<std::int64_t> sequence[capacity];
};

/** Reads one instance's share of the ring: everything written since its last read, at most
    the newest 64 events. */
class HitEventReader
{
public:
    /** Starts at the ring's current write count: old events are not replayed. */
    void startAtNewest (const HitEventRing& ring) noexcept;

    /** Calls `accept (const HitEvent&)` for up to `maxEvents` new events in write order and
        stops at a write that has not completed yet, so it is read on the next call. A write
        that stays missing for a second call is skipped (its writer dropped it).
        [audio thread] */
    template <typename Accept>
    void readNew (const HitEventRing& ring, int maxEvents, Accept&& accept) noexcept
    {
        const auto count = ring.getWriteCount();
        if (count - position > HitEventRing::capacity)
            position = count - HitEventRing::capacity;

        for (int accepted = 0; position < count && accepted < maxEvents;)
        {
            HitEvent event;
            const auto result = ring.read (position, event);
            if (result == HitEventRing::ReadResult::notYetWritten && position != missingTicket)
            {
                missingTicket = position;
                return;
            }
            if (result == HitEventRing::ReadResult::accepted)
            {
                accept (event);
                ++accepted;
            }
            ++position;
        }
    }

    std::int64_t getPosition() const noexcept { return position; }

private:
    std::int64_t position = 0;
    std::int64_t missingTicket = -1;
};
} // namespace hoopvane
