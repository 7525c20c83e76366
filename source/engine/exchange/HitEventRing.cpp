#include "HitEventRing.h"

namespace hoopvane
{
namespace
{
    // Static storage: zero before any constructor runs, so the first engine of the process finds
    // an empty ring whatever the order of static initialisation.
    HitEventRing processRing;

    std::uint32_t pack (const HitEvent& e) noexcept
    {
        return (std::uint32_t) e.type | ((std::uint32_t) e.mode << 8) | ((std::uint32_t) e.match << 16)
               | ((std::uint32_t) e.level << 24);
    }

    void unpack (std::uint32_t packed, HitEvent& e) noexcept
    {
        e.type = (std::uint8_t) (packed & 0xff);
        e.mode = (std::uint8_t) ((packed >> 8) & 0xff);
        e.match = (std::uint8_t) ((packed >> 16) & 0xff);
        e.level = (std::uint8_t) (packed >> 24);
    }
} // namespace

HitEventRing& HitEventRing::get() noexcept
{
    return processRing;
}

void HitEventRing::write (const HitEvent& event) noexcept
{
    const auto ticket = writeCount.fetch_add (1, std::memory_order_acq_rel);
    const auto index = (int) (ticket % capacity);
    const auto writing = 2 * ticket + 1;

    // An odd number marks an entry being written. If an earlier lap's writer has not finished,
    // or a later lap has already taken the entry, drop the event rather than spin.
    auto current = sequence[index].load (std::memory_order_acquire);
    if ((current & 1) != 0 || current >= writing
        || ! sequence[index].compare_exchange_strong (current, writing, std::memory_order_acquire, std::memory_order_relaxed))
        return;

    auto& entry = entries[index];
    entry.sourceHash.store (event.sourceHash, std::memory_order_relaxed);
    entry.time.store (event.time, std::memory_order_relaxed);
    entry.packed.store (pack (event), std::memory_order_relaxed);
    sequence[index].store (completeSequence (ticket), std::memory_order_release);
}

HitEventRing::ReadResult HitEventRing::read (std::int64_t ticket, HitEvent& out) const noexcept
{
    const auto index = (int) (ticket % capacity);
    const auto wanted = completeSequence (ticket);
    const auto before = sequence[index].load (std::memory_order_acquire);
    if (before < wanted)
        return ReadResult::notYetWritten;
    if (before > wanted)
        return ReadResult::overwritten;

    const auto& entry = entries[index];
    out.sourceHash = entry.sourceHash.load (std::memory_order_relaxed);
    out.time = entry.time.load (std::memory_order_relaxed);
    unpack (entry.packed.load (std::memory_order_relaxed), out);

    std::atomic_thread_fence (std::memory_order_acquire);
    return sequence[index].load (std::memory_order_relaxed) == wanted ? ReadResult::accepted : ReadResult::overwritten;
}

void HitEventRing::resetForTests() noexcept
{
    writeCount.store (0);
    for (int i = 0; i < capacity; ++i)
    {
        sequence[i].store (0);
        entries[i].sourceHash.store (0);
        entries[i].time.store (0);
        entries[i].packed.store (0);
    }
}

//==============================================================================
void HitEventReader::startAtNewest (const HitEventRing& ring) noexcept
{
    position = ring.getWriteCount();
    missingTicket = -1;
}
} // namespace hoopvane
