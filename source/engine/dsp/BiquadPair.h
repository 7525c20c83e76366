#pragma once

#include "Biquad.h"
#include "DoublePair.h"

namespace hoopvane
{
/** Two second-order sections on one input, one per lane of a DoublePair: a signal split into
    two bands for the price of about one section. Each lane does a Biquad's operations in a
    Biquad's order, so each output is bit for bit what that Biquad would give. */
class BiquadPair
{
public:
    void setCoefficients (const BiquadCoefficients& first, const BiquadCoefficients& second) noexcept
    {
        b0 = DoublePair { first.b0, second.b0 };
        b1 = DoublePair { first.b1, second.b1 };
        b2 = DoublePair { first.b2, second.b2 };
        a1 = DoublePair { first.a1, second.a1 };
        a2 = DoublePair { first.a2, second.a2 };
    }

    /** The first section's output in lane 0, the second's in lane 1. [audio thread] */
    DoublePair process (double x) noexcept
    {
        const auto xx = splat (x);
        const auto y = b0 * xx + s1;
        s1 = flushTiny (b1 * xx - a1 * y + s2);
        s2 = flushTiny (b2 * xx - a2 * y);
        return y;
    }

    void reset() noexcept { s1 = s2 = DoublePair {}; }

private:
    DoublePair b0 {}, b1 {}, b2 {}, a1 {}, a2 {};
    DoublePair s1 {}, s2 {};
};
} // namespace hoopvane
