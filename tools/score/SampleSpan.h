#pragma once

#include <algorithm>
#include <cmath>

namespace hoopvane::tools
{
/** A stretch of a track, [start, end) in samples. */
struct SampleSpan
{
    int start = 0, end = 0;
};

inline double energyOf (const float* x, SampleSpan s)
{
    double sum = 0.0;
    for (int i = s.start; i < s.end; ++i)
        sum += (double) x[i] * x[i];
    return sum;
}

inline float peakOf (const float* x, SampleSpan s)
{
    float peak = 0.0f;
    for (int i = s.start; i < s.end; ++i)
        peak = std::max (peak, std::abs (x[i]));
    return peak;
}
} // namespace hoopvane::tools
