/*
 * Sizes and resets the two ring buffers behind LookAheadDelay. prepare derives the latency from
 * the sample rate and rounds the ring up to a power of two, so that pushAndRead can wrap its
 * indices with a mask; clear zeroes both channels without reallocating.
 */
#include "LookAheadDelay.h"

#include <algorithm>
#include <cmath>

namespace hoopvane
{
namespace
{
    constexpr double lookAheadSeconds = 0.001;
    constexpr int ringHeadroom = 8;

    // Smallest power of two not below n; any n of 1 or less gives 1.
    int nextPowerOfTwo (int n) noexcept
    {
        int p = 1;
        while (p < n)
            p <<= 1;
        return p;
    }
} // namespace

int LookAheadDelay::latencyFor (double sampleRate) noexcept
{
    // At 44.1 kHz, ceil (44.1) gives 45; the max keeps one sample at very low rates.
    return std::max (1, (int) std::ceil (lookAheadSeconds * sampleRate));
}

void LookAheadDelay::prepare (double sampleRate, int maximumBlockSize)
{
    latency = latencyFor (sampleRate);
    // At 48 kHz with 512-sample blocks: 48 + 512 + 8 = 568, rounded to 1024, so the mask is 1023.
    const int size = nextPowerOfTwo (latency + std::max (0, maximumBlockSize) + ringHeadroom);
    leftBuffer.assign ((std::size_t) size, 0.0f);
    rightBuffer.assign ((std::size_t) size, 0.0f);
    mask = size - 1;
    writeIndex = 0;
}

void LookAheadDelay::clear() noexcept
{
    std::fill (leftBuffer.begin(), leftBuffer.end(), 0.0f);
    std::fill (rightBuffer.begin(), rightBuffer.end(), 0.0f);
    writeIndex = 0;
}
} // namespace hoopvane
