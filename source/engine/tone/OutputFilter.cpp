/*
 * Keeps the output filter's design in step with each block's slope and frequency. configure()
 * clamps the slope, returns early when neither slope nor frequency has moved enough, zeroes the
 * sections the new slope adds, then computes only the coefficients that slope's sections read.
 * prepare() clears designValid so the next configure() always redesigns, and the processing reads
 * slope, onePoleCoefficient, first and second exactly as set here.
 */
#include "OutputFilter.h"

#include <algorithm>
#include <cmath>

namespace hoopvane
{
namespace
{
    constexpr double pi = 3.14159265358979323846;
    constexpr double butterworthQ = 0.707;
    constexpr double eighteenDbBiquadQ = 1.0;
    /** Smaller frequency moves keep the current design. */
    constexpr double redesignThresholdHz = 0.5;

    enum SectionFlags
    {
        onePoleSection = 1,
        firstBiquadSection = 2,
        secondBiquadSection = 4
    };

    // Bit set of the sections each slope index runs, matching the cases of processChannel; slope
    // 3, for example, runs the first biquad and the one-pole (2 | 1 = 3).
    constexpr int sectionsInUse[OutputFilter::numSlopes] = {
        0,
        onePoleSection,
        firstBiquadSection,
        firstBiquadSection | onePoleSection,
        firstBiquadSection | secondBiquadSection,
    };
} // namespace

OutputFilter::OutputFilter (Direction d) noexcept : direction (d) {}

void OutputFilter::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    designValid = false;
    reset();
}

void OutputFilter::reset() noexcept
{
    left = {};
    right = {};
}

void OutputFilter::configure (int newSlope, double frequencyHz) noexcept
{
    // An out-of-range index is clamped rather than rejected: 7 becomes 4 and −1 becomes 0.
    newSlope = std::clamp (newSlope, 0, numSlopes - 1);
    if (! needsDesign (newSlope, frequencyHz))
        return;

    // Has to run before slope is overwritten, because it compares the new slope's sections against
    // the old one's.
    clearSectionsComingIntoUse (newSlope);
    slope = newSlope;
    appliedFrequency = frequencyHz;
    designFrequency = limitDesignFrequency (frequencyHz, sampleRate);
    designValid = true;

    // Slope 0 passes the signal unchanged, so no coefficients are needed; the frequency is still
    // recorded so that an unchanged frequency is not redesigned later.
    if (slope > 0)
        design();
}

bool OutputFilter::needsDesign (int newSlope, double frequencyHz) const noexcept
{
    // Compared against the last designed frequency, so slow drift adds up until it crosses the
    // threshold: after a design at 1000 Hz, 1000.4 Hz keeps the design and 1000.5 Hz redesigns.
    return ! designValid || newSlope != slope || std::abs (frequencyHz - appliedFrequency) >= redesignThresholdHz;
}

void OutputFilter::clearSectionsComingIntoUse (int newSlope) noexcept
{
    // A section that sat idle holds whatever it had when it was last used; starting from it
    // would put an old transient into the output.
    const int newSections = sectionsInUse[newSlope] & ~sectionsInUse[slope];

    // Moving from slope 2 to slope 4, for example, clears only the second biquad on each channel,
    // and moving from 4 to 3 clears only the one-pole.
    for (auto* state : { &left, &right })
    {
        if ((newSections & onePoleSection) != 0)
            state->onePole = 0.0;
        if ((newSections & firstBiquadSection) != 0)
            state->first.reset();
        if ((newSections & secondBiquadSection) != 0)
            state->second.reset();
    }
}

void OutputFilter::design() noexcept
{
    const auto biquad = direction == Direction::highPass ? rbj::highPass : rbj::lowPass;

    // With fc = 1000 Hz and fs = 48000 Hz the coefficient is 1 − e^(−0.1309) ≈ 0.123.
    if (slope == 1 || slope == 3)
        onePoleCoefficient = 1.0 - std::exp (-2.0 * pi * designFrequency / sampleRate);

    // For 18 dB the biquad uses Q 1.0 and the one-pole adds the third order; the other biquad
    // slopes use Butterworth Q.
    if (slope >= 2)
        first = biquad (sampleRate, designFrequency, slope == 3 ? eighteenDbBiquadQ : butterworthQ);

    // The two sections of 24 dB are identical, so the second copies the first rather than
    // designing it again.
    if (slope == 4)
        second = first;
}
} // namespace hoopvane
