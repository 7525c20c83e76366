#pragma once

#include <atomic>

namespace hoopvane
{
/** A peak level reference in dB that all instances move together: it converges quickly on the
    first peaks it is offered, then only creeps upwards. Lock-free: two instances updating at
    the same moment may lose one update, which the next one makes good. */
class SharedPeakReference
{
public:
    static constexpr float initialDb = -10.0f;

    /** Offers a linear peak level; returns the current reference in dB. [audio thread] */
    float update (double peakLevel) noexcept;
    float getDb() const noexcept { return refDb.load (std::memory_order_relaxed); }
    void reset() noexcept;

private:
    std::atomic<float> refDb { initialDb };
    std::atomic<bool> settled { false };
};
} // namespace hoopvane
