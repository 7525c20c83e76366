/*
 * Computes a per-sample gain in dB between an output and an input signal, each measured over a
 * window centred on the sample. Both signals become running sums of squares once, so each window's
 * energy is one subtraction and the whole pass stays linear in the track length. Samples whose
 * input window is too quiet are left empty.
 */
#include "SmoothedGain.h"

#include <algorithm>
#include <cmath>

namespace hoopvane::tools
{
namespace
{
    /** Running sums of squares, so every window's energy is one subtraction. */
    std::vector<double> cumulativeEnergy (const float* x, int numSamples)
    {
        // sums[k] holds the energy of the first k samples, so the energy of samples [a, b) is
        // sums[b] - sums[a].
        std::vector<double> sums ((size_t) numSamples + 1, 0.0);
        for (int i = 0; i < numSamples; ++i)
            sums[(size_t) i + 1] = sums[(size_t) i] + (double) x[i] * x[i];
        return sums;
    }
} // namespace

std::vector<std::optional<float>> smoothedGainDb (const float* input, const float* output, int numSamples, int windowSamples, double quietBelowDbfs)
{
    const auto in = cumulativeEnergy (input, numSamples);
    const auto out = cumulativeEnergy (output, numSamples);
    // A window of 5 gives half 2, covering i-2..i+2; an even width of 4 also gives half 2, so 5
    // samples. A negative width falls back to a single sample.
    const int half = std::max (0, windowSamples / 2);
    // dBFS as mean square: -60 dBFS becomes 1e-6.
    const double quietMeanSquare = std::pow (10.0, quietBelowDbfs / 10.0);

    std::vector<std::optional<float>> gains ((size_t) numSamples);
    for (int i = 0; i < numSamples; ++i)
    {
        const auto first = (size_t) std::max (0, i - half);
        // Near the edges the window is clipped. At i = 0 with half 2 it covers samples 0..2, and
        // the threshold below scales with that count of 3.
        const auto last = (size_t) std::min (numSamples, i + half + 1);
        const double inEnergy = in[last] - in[first];
        // The threshold is always positive, so a silent input window is always skipped and the
        // division below never sees zero input energy.
        if (inEnergy <= quietMeanSquare * (double) (last - first))
            continue;
        // Float rounding of the running sums can leave a tiny negative difference.
        const double outEnergy = std::max (0.0, out[last] - out[first]);
        // The ratio is floored at 1e-12, so a muted output scores -120 dB rather than minus
        // infinity.
        gains[(size_t) i] = (float) (10.0 * std::log10 (std::max (outEnergy / inEnergy, 1.0e-12)));
    }
    return gains;
}
} // namespace hoopvane::tools
