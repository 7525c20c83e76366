#pragma once

#include <optional>
#include <vector>

namespace hoopvane::tools
{
/** The gain a rendering applied, per sample: output against input energy in dB over a centred
    window of `windowSamples`. Empty where the input's mean square over the window is under
    `quietBelowDbfs`, since a gain of near-silence says nothing. */
std::vector<std::optional<float>> smoothedGainDb (const float* input, const float* output, int numSamples, int windowSamples, double quietBelowDbfs);
} // namespace hoopvane::tools
