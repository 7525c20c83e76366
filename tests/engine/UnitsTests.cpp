#include "engine/dsp/Units.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// The inline conversions stand in for exp and log where the band gains reach the audio. A slip
// in their bit arithmetic shows at the edges of an octave, where the exponent steps; a slip in a
// series coefficient shows across an octave; a missing limit shows far out.
namespace
{
constexpr double dbPerOctave = 6.0205999132796239042;

std::vector<double> sweep (double from, double to, double step)
{
    std::vector<double> values;
    for (double v = from; v <= to; v += step)
        values.push_back (v);
    return values;
}

/** Values on both sides of each edge, a few units in the last place apart. */
std::vector<double> around (const std::vector<double>& edges)
{
    std::vector<double> values;
    for (const double edge : edges)
    {
        double below = edge, above = edge;
        for (int i = 0; i < 4; ++i)
        {
            below = std::nextafter (below, -HUGE_VAL);
            above = std::nextafter (above, HUGE_VAL);
        }
        values.insert (values.end(), { below, edge, above });
    }
    return values;
}
} // namespace

TEST (GainApproximations, DbToGainStaysWithinItsBoundOfPow)
{
    std::vector<double> octaveEdges, halfOctaves;
    for (int k = -150; k <= 150; ++k)
    {
        octaveEdges.push_back (k * dbPerOctave);
        halfOctaves.push_back ((k + 0.5) * dbPerOctave); // where the rounding to an octave flips
    }

    struct Case
    {
        const char* name;
        std::vector<double> db;
    };
    const Case cases[] {
        { "the band shaper's range", sweep (-140.0, 0.0, 0.0137) },
        { "octave edges", around (octaveEdges) },
        { "half octaves", around (halfOctaves) },
        { "far out", sweep (-6000.0, 6000.0, 0.731) },
    };
    for (const auto& c : cases)
    {
        double worst = 0.0;
        for (const double db : c.db)
            worst = std::max (worst, std::abs (hoopvane::dbToGainApprox (db) / std::pow (10.0, db / 20.0) - 1.0));
        EXPECT_LT (worst, 3.0e-10) << c.name;
    }
}

TEST (GainApproximations, DbToGainOfAVeryLowLevelIsATinyGain)
{
    for (const double db : { -6100.0, -1.0e5, -1.0e300 })
    {
        const double gain = hoopvane::dbToGainApprox (db);
        EXPECT_GE (gain, 0.0) << db;
        EXPECT_LT (gain, 1.0e-300) << db;
    }
}

TEST (GainApproximations, GainToDbStaysWithinItsBoundOfLog10)
{
    std::vector<double> powersOfTwo, rangeEdges;
    for (int k = -1000; k <= 1000; k += 7)
    {
        powersOfTwo.push_back (std::ldexp (1.0, k));
        rangeEdges.push_back (std::ldexp (std::sqrt (2.0), k)); // where the mantissa range wraps
    }
    std::vector<double> logSweep;
    for (double g = 1.0e-6; g <= 1.0; g *= 1.000137)
        logSweep.push_back (g);

    struct Case
    {
        const char* name;
        std::vector<double> gains;
    };
    const Case cases[] {
        { "the band gains' range", logSweep },
        { "powers of two", around (powersOfTwo) },
        { "square roots of two", around (rangeEdges) },
        { "far out", { 1.0e-300, 3.3e-200, 7.7e-100, 1.5e100, 4.4e200, 1.0e300 } },
    };
    for (const auto& c : cases)
    {
        double worst = 0.0;
        for (const double gain : c.gains)
            worst = std::max (worst, std::abs (hoopvane::gainToDbApprox (gain) - 20.0 * std::log10 (gain)));
        EXPECT_LT (worst, 2.0e-10) << c.name;
    }
}
