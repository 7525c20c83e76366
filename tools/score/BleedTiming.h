#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <optional>
#include <vector>

namespace hoopvane::tools
{
/** The edges of the time-since-another-drum's-hit bins, in ms: 0–5, 5–15, 15–60, 60–250. */
inline constexpr std::array<double, 5> bleedTimingEdgesMs { 0.0, 5.0, 15.0, 60.0, 250.0 };
inline constexpr size_t numBleedTimingBins = bleedTimingEdgesMs.size() - 1;

// Short enough to resolve the first milliseconds after a hit, long enough to hold a cycle of
// a snare's body.
inline constexpr double bleedTimingFrameMs = 5.0;
inline constexpr double bleedDominanceDb = 10.0;

/** When bleed gets through: output against input energy in dB, summed over the 5 ms frames
    where the bleed stem is at least 10 dB above the own stem and audible, by the time from
    the latest hit of another drum to the frame's centre. A bin without frames is empty. */
struct BleedTiming
{
    std::array<std::optional<double>, numBleedTimingBins> outputDb;
};

/** `input`, `output`, `own` and `bleed` as for scoreTrack, all `numSamples` long; `otherHits`
    are the sample indices of every hit of a drum that is not this track's own. */
BleedTiming measureBleedTiming (const float* input,
                                const float* output,
                                const float* own,
                                const float* bleed,
                                int numSamples,
                                double sampleRate,
                                std::vector<juce::int64> otherHits);
} // namespace hoopvane::tools
