#pragma once

#include <array>
#include <atomic>
#include <cstdint>

namespace hoopvane
{
/** Profile resets asked for by the message thread, applied by the audio thread at the next
    block start. A fixed single-producer, single-consumer ring: pushing never waits, and a full
    ring refuses the request rather than overwrite one not yet applied. */
class ProfileRequests
{
public:
    static constexpr int capacity = 32;

    /** [message thread] */
    bool push (std::int32_t sourceHash) noexcept
    {
        const auto tail = writePosition.load (std::memory_order_relaxed);
        if (tail - readPosition.load (std::memory_order_acquire) >= (std::uint32_t) capacity)
            return false;
        hashes[tail % capacity] = sourceHash;
        writePosition.store (tail + 1, std::memory_order_release);
        return true;
    }

    /** Calls apply (hash) for each request in order. [audio thread] */
    template <typename Apply>
    void drain (Apply&& apply) noexcept
    {
        const auto tail = writePosition.load (std::memory_order_acquire);
        auto head = readPosition.load (std::memory_order_relaxed);
        for (; head != tail; ++head)
            apply (hashes[head % capacity]);
        readPosition.store (head, std::memory_order_release);
    }

private:
    std::array<std::int32_t, capacity> hashes {};
    std::atomic<std::uint32_t> writePosition { 0 }, readPosition { 0 };
};
} // namespace hoopvane
