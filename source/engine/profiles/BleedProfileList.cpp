/*
 * Hands the audio thread's list of bleed profiles to the message thread through a sequence lock.
 * Each entry is packed into one 64-bit atomic: the hash in the high half, and the update count
 * with the learned flag in the low half.
 */
#include "BleedProfileList.h"

#include <algorithm>
#include <thread>

namespace hoopvane
{
namespace
{
    constexpr auto relaxed = std::memory_order_relaxed;
    constexpr int readsBeforeYield = 16;
} // namespace

std::uint64_t BleedProfileList::pack (const ProfileListEntry& e) noexcept
{
    // The learned flag rides in the top bit of the count, which is never negative.
    const auto updates = (std::uint32_t) std::max (0, e.updateCount) | (e.learned ? 0x80000000u : 0u);
    // A hash of -1 with 25 updates, learned, packs to 0xFFFFFFFF80000019.
    return ((std::uint64_t) (std::uint32_t) e.sourceHash << 32) | updates;
}

ProfileListEntry BleedProfileList::unpack (std::uint64_t bits) noexcept
{
    const auto low = (std::uint32_t) bits;
    // Casting through uint32 gives a negative hash back unchanged.
    return { (std::int32_t) (std::uint32_t) (bits >> 32), (std::int32_t) (low & 0x7fffffffu), (low & 0x80000000u) != 0 };
}

void BleedProfileList::publish (const ProfileListEntry* list, int n) noexcept
{
    n = std::clamp (n, 0, capacity);
    const auto s = sequence.load (relaxed);
    // The odd value, followed by the release fence, marks a write in progress before any entry is
    // stored.
    sequence.store (s + 1, relaxed);
    std::atomic_thread_fence (std::memory_order_release);

    count.store (n, relaxed);
    for (int i = 0; i < n; ++i)
        entries[(std::size_t) i].store (pack (list[i]), relaxed);

    sequence.store (s + 2, std::memory_order_release);
}

int BleedProfileList::read (ProfileListEntry (&out)[capacity]) const noexcept
{
    for (int attempt = 1;; ++attempt)
    {
        const auto before = sequence.load (std::memory_order_acquire);
        // An odd sequence means a publish is under way, so this attempt is skipped and retried.
        if ((before & 1u) == 0)
        {
            const int n = count.load (relaxed);
            for (int i = 0; i < n; ++i)
                out[i] = unpack (entries[(std::size_t) i].load (relaxed));

            std::atomic_thread_fence (std::memory_order_acquire);
            // A sequence that changed during the copy means it overlapped a publish, so the copy
            // is thrown away.
            if (sequence.load (relaxed) == before)
                return n;
        }

        // The writer publishes once per phase-0 block: give it the core to finish.
        if (attempt % readsBeforeYield == 0)
            std::this_thread::yield();
    }
}
} // namespace hoopvane
