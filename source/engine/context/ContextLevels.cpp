#include "ContextLevels.h"

#include <cmath>

namespace hoopvane
{
namespace
{
    constexpr double lowBandHz = 120.0, highBandHz = 2000.0;
    constexpr double butterworthQ = 0.707;

    struct RiseFall
    {
        double riseMs, fallMs;
    };

    constexpr RiseFall lowTimes { 50.0, 200.0 }, slowLowTimes { 3000.0, 700.0 };
    constexpr RiseFall highTimes { 1500.0, 200.0 }, slowHighTimes { 3000.0, 700.0 };

    void setTimes (AttackReleaseFollower& follower, RiseFall times, double sampleRate) noexcept
    {
        follower.setAttack (AttackReleaseFollower::coefficientFor (times.riseMs, sampleRate));
        follower.setRelease (AttackReleaseFollower::coefficientFor (times.fallMs, sampleRate));
    }
} // namespace

void ContextLevels::prepare (double sampleRate) noexcept
{
    bands.setCoefficients (rbj::highPass (sampleRate, lowBandHz, butterworthQ), rbj::highPass (sampleRate, highBandHz, butterworthQ));
    setTimes (low, lowTimes, sampleRate);
    setTimes (slowLow, slowLowTimes, sampleRate);
    setTimes (high, highTimes, sampleRate);
    setTimes (slowHigh, slowHighTimes, sampleRate);
    reset();
}

void ContextLevels::reset() noexcept
{
    bands.reset();
    low.reset();
    slowLow.reset();
    high.reset();
    slowHigh.reset();
}

void ContextLevels::process (double x, bool updateFollowers) noexcept
{
    const auto parts = bands.process (x);
    const double lowPart = parts[0], highPart = parts[1];
    if (! updateFollowers)
        return;

    // Every follower input is floored by the denormal floor, so silence settles the followers at 0.
    slowLow.process (low.process (std::abs (lowPart) + denormalFloor) + denormalFloor);
    slowHigh.process (high.process (std::abs (highPart) + denormalFloor) + denormalFloor);
}
} // namespace hoopvane
