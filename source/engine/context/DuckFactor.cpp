#include "DuckFactor.h"
#include "engine/dsp/Biquad.h"

#include <algorithm>
#include <cmath>

namespace hoopvane
{
namespace
{
    constexpr double quietLevel = 0.03;
    constexpr double fullDuckAbove = 0.03; // level beyond quietLevel that ducks fully
    constexpr double fallSeconds = 0.02, riseSeconds = 0.001;

    double targetFor (double level) noexcept
    {
        const double x = (level - quietLevel) / fullDuckAbove;
        return x < 0.0 ? 1.0 : 1.0 - std::min (1.0, x);
    }
} // namespace

void DuckFactor::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    blockLength = 0;
    reset();
}

void DuckFactor::reset() noexcept
{
    duck = 1.0;
}

void DuckFactor::update (double loudestSourceLevel, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    setBlockLength (numSamples);
    const double target = targetFor (loudestSourceLevel);
    const double c = target < duck ? fallCoefficient : riseCoefficient;
    duck = flushTiny (target + c * (duck - target));
}

void DuckFactor::setBlockLength (int numSamples) noexcept
{
    // One step per block does what a per-sample one-pole does over the block; hosts mostly keep
    // the block length, so the exponentials are taken only when it changes.
    if (numSamples == blockLength)
        return;

    blockLength = numSamples;
    fallCoefficient = std::exp (-(double) numSamples / (fallSeconds * sampleRate));
    riseCoefficient = std::exp (-(double) numSamples / (riseSeconds * sampleRate));
}
} // namespace hoopvane
