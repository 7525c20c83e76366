/*
 * Splits each sample into its part above 120 Hz (lane 0) and above 2 kHz (lane 1), rectifies both
 * and runs them through a fast follower that feeds a slow one. prepare() designs the filters and
 * coefficients, then resets; process() always filters, but moves the followers only when asked, so
 * the filter state stays continuous while the levels hold.
 */
#include "ContextLevels.h"

#include "engine/expander/AttackReleaseFollower.h"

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

    // Both slow lanes share times, and they rise more slowly (3000 ms) than they fall (700 ms).
    constexpr RiseFall lowTimes { 50.0, 200.0 }, slowLowTimes { 3000.0, 700.0 };
    constexpr RiseFall highTimes { 1500.0, 200.0 }, slowHighTimes { 3000.0, 700.0 };

    DoublePair coefficientsFor (double lowMs, double highMs, double sampleRate) noexcept
    {
        return DoublePair { AttackReleaseFollower::coefficientFor (lowMs, sampleRate), AttackReleaseFollower::coefficientFor (highMs, sampleRate) };
    }
} // namespace

void ContextLevels::prepare (double sampleRate) noexcept
{
    bands.setCoefficients (rbj::highPass (sampleRate, lowBandHz, butterworthQ), rbj::highPass (sampleRate, highBandHz, butterworthQ));
    fast.attack = coefficientsFor (lowTimes.riseMs, highTimes.riseMs, sampleRate);
    fast.release = coefficientsFor (lowTimes.fallMs, highTimes.fallMs, sampleRate);
    slow.attack = coefficientsFor (slowLowTimes.riseMs, slowHighTimes.riseMs, sampleRate);
    slow.release = coefficientsFor (slowLowTimes.fallMs, slowHighTimes.fallMs, sampleRate);
    reset();
}

void ContextLevels::reset() noexcept
{
    bands.reset();
    fast.state = slow.state = DoublePair {};
}

void ContextLevels::process (double x, bool updateFollowers) noexcept
{
    const auto parts = bands.process (x);
    const double lowPart = parts[0], highPart = parts[1];
    // Returning after filtering keeps the biquad history current for the next counted sample.
    if (! updateFollowers)
        return;

    // Every follower input is floored by the denormal floor, so silence settles the followers at 0.
    const DoublePair magnitudes { std::abs (lowPart) + denormalFloor, std::abs (highPart) + denormalFloor };
    // The slow follower smooths the fast one's output, so a level has to last through both time
    // constants before it registers.
    slow.process (fast.process (magnitudes) + denormalFloor);
}

DoublePair ContextLevels::FollowerPair::process (DoublePair x) noexcept
{
    // A rising input takes the attack coefficient; a falling or equal input takes the release
    // coefficient.
    const auto c = x > state ? attack : release;
    state = flushTiny (c * state + (1.0 - c) * x);
    return state;
}
} // namespace hoopvane
