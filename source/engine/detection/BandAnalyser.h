#pragma once

#include "engine/Bands.h"
#include "engine/dsp/Biquad.h"

#include <array>

namespace hoopvane
{
/** Splits the detector signal into the ten analysis bands and tracks the mean-square energy of
    each with a slow tracker (the spectrum of a sound) and a fast one (its attack).

    The bands are constant-peak-gain band-passes with Q 1, so a sine at a band centre reads an
    energy of half its squared amplitude whatever the band. They depend on the sample rate only.
    The ten sections are stored as structure-of-arrays and run two bands at a time. */
class BandAnalyser
{
public:
    /** Designs the ten band-passes; centres above 0.45 fs are pulled down to it. [message thread] */
    void prepare (double sampleRate) noexcept;
    void reset() noexcept;

    /** Filters one detector sample and updates the trackers. [audio thread] */
    void process (double x) noexcept;

    const BandValues& getSlowEnergy() const noexcept { return slowEnergy; }
    const BandValues& getFastEnergy() const noexcept { return fastEnergy; }

private:
    // Transposed direct form II, one entry per band. A band-pass's b1 is 0 and its b2 is -b0.
    alignas (16) BandValues b0 {}, a1 {}, a2 {};
    alignas (16) BandValues s1 {}, s2 {};
    alignas (16) BandValues slowEnergy {};
    alignas (16) BandValues fastEnergy {};
};
} // namespace hoopvane
