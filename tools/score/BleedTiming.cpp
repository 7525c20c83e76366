/*
 * Measures how loud the output is relative to the input in frames where another drum's bleed
 * dominates the track's own signal. The frames are grouped by how long after that drum's latest
 * hit they fall. Input and output energies of qualifying frames are summed per time bin, and each
 * bin that has input energy becomes a decibel ratio.
 */
#include "BleedTiming.h"

#include "SampleSpan.h"
#include "TrackScorer.h"

#include <algorithm>
#include <cmath>

namespace hoopvane::tools
{
namespace
{
    /** A frame of the bleed-timing table. */
    using Frame = SampleSpan;

    struct EnergySums
    {
        double input = 0.0, output = 0.0;
    };

    bool bleedDominates (const float* own, const float* bleed, Frame f)
    {
        // Amplitude levels convert with /20 and energy ratios with /10; a 6 dB dominance, for
        // example, needs bleed energy about four times the own energy.
        static const auto audibleLevel = (float) std::pow (10.0, bleedAudibleDbfs / 20.0);
        static const auto dominanceRatio = std::pow (10.0, bleedDominanceDb / 10.0);
        return peakOf (bleed, f) > audibleLevel && energyOf (bleed, f) >= dominanceRatio * energyOf (own, f);
    }

    /** The bin of a frame whose centre lies `ageMs` after another drum's hit; none past the
        last edge. */
    std::optional<size_t> binOf (double ageMs)
    {
        for (size_t b = 0; b < numBleedTimingBins; ++b)
            if (ageMs >= bleedTimingEdgesMs[b] && ageMs < bleedTimingEdgesMs[b + 1])
                return b;
        return std::nullopt;
    }

    BleedTiming toDecibels (const std::array<EnergySums, numBleedTimingBins>& sums)
    {
        BleedTiming timing;
        for (size_t b = 0; b < numBleedTimingBins; ++b)
            if (sums[b].input > 0.0)
                timing.outputDb[b] = powerRatioDb (sums[b].output, sums[b].input);
        return timing;
    }
} // namespace

BleedTiming measureBleedTiming (const float* input,
                                const float* output,
                                const float* own,
                                const float* bleed,
                                int numSamples,
                                double sampleRate,
                                std::vector<juce::int64> otherHits)
{
    std::sort (otherHits.begin(), otherHits.end());
    // The length is rounded to whole samples, with a minimum of one; for example, 10 ms at 48000
    // Hz gives 480 samples.
    const int frameLength = std::max (1, (int) std::lround (bleedTimingFrameMs * 0.001 * sampleRate));
    std::array<EnergySums, numBleedTimingBins> sums {};
    auto nextHit = otherHits.cbegin();
    std::optional<juce::int64> latestHit;

    // A trailing partial frame shorter than frameLength is skipped.
    for (int start = 0; start + frameLength <= numSamples; start += frameLength)
    {
        const Frame frame { start, start + frameLength };
        const auto centre = start + frameLength / 2;
        // Because the hits are sorted, this walks through them only once; latestHit becomes the
        // last hit at or before the frame centre.
        for (; nextHit != otherHits.cend() && *nextHit <= centre; ++nextHit)
            latestHit = *nextHit;
        if (! latestHit.has_value() || ! bleedDominates (own, bleed, frame))
            continue;

        if (const auto bin = binOf ((double) (centre - *latestHit) * 1000.0 / sampleRate))
        {
            sums[*bin].input += energyOf (input, frame);
            sums[*bin].output += energyOf (output, frame);
        }
    }
    return toDecibels (sums);
}
} // namespace hoopvane::tools
