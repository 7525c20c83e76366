#include "engine/dsp/FastMaths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// The inline tanh saturates the attack enhancer's edge signal. Its error must stay far below what
// can be heard wherever that signal may go: near 0, where the formula cancels, through the knee,
// into saturation and on both sides.
TEST (FastMaths, TanhStaysWithinItsBoundOfTanh)
{
    const auto sweep = [] (double from, double to, double step)
    {
        std::vector<double> values;
        for (double x = from; x <= to; x += step)
            values.push_back (x);
        return values;
    };

    struct Case
    {
        const char* name;
        std::vector<double> x;
    };
    const Case cases[] {
        { "near 0", sweep (-1.0e-3, 1.0e-3, 1.3e-6) },
        { "through the knee", sweep (-4.0, 4.0, 1.7e-4) },
        { "into saturation", sweep (-40.0, 40.0, 3.1e-3) },
        { "far out", { -1.0e300, -1.0e10, -710.0, 710.0, 1.0e10, 1.0e300, HUGE_VAL, -HUGE_VAL } },
    };
    for (const auto& c : cases)
    {
        double worst = 0.0;
        for (const double x : c.x)
            worst = std::max (worst, std::abs (hoopvane::tanhApprox (x) - std::tanh (x)));
        EXPECT_LT (worst, 2.0e-10) << c.name;
    }
}
