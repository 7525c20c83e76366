/*
 * Implements the reference threshold gate sample by sample. The constructor turns the dB and
 * millisecond settings into linear levels, a per-sample detector decay and per-sample dB steps. On
 * each call, nextGain updates the peak detector, then the open and hold state, then the dB gain,
 * in that order. plainGateGains first scans the whole track for its peak so that the threshold
 * sits relative to it, and renderPlainGate multiplies those gains into the input.
 */
#include "PlainGate.h"

#include <algorithm>
#include <cmath>

namespace hoopvane::tools
{
namespace
{
    // Long enough to bridge the half cycle of a 50 Hz kick, so the detector does not fall
    // through zero crossings; the hold covers longer dips, as on a hardware gate.
    constexpr double detectorReleaseMs = 10.0;
    // The threshold is set relative to the track's peak: a peak of 1.0 (0 dBFS) opens the gate at
    // -18 dBFS.
    constexpr double openBelowPeakDb = -18.0;

    float levelOf (double decibels)
    {
        return (float) std::pow (10.0, decibels / 20.0);
    }

    double samplesOf (double milliseconds, double sampleRate)
    {
        // Clamped to one sample, so a zero time gives a full jump in a single step and keeps both
        // the step division and the decay exponent finite.
        return std::max (1.0, milliseconds * 0.001 * sampleRate);
    }
} // namespace

// Steps are sized so that a full swing between the floor and 0 dB takes the attack or release
// time: a -18 dB floor with a 0.3 ms attack at 48 kHz gives 14.4 samples, about 1.25 dB per
// sample. The gain starts at the floor, so the gate starts closed.
PlainGate::PlainGate (const Settings& settings, double sampleRate)
    : openLevel (levelOf (settings.openThresholdDbfs)),
      closeLevel (levelOf (settings.openThresholdDbfs - settings.hysteresisDb)),
      detectorDecay ((float) std::exp (-1.0 / samplesOf (detectorReleaseMs, sampleRate))),
      floorDb (std::min (0.0, settings.floorDb)),
      attackStepDb (-floorDb / samplesOf (settings.attackMs, sampleRate)),
      releaseStepDb (-floorDb / samplesOf (settings.releaseMs, sampleRate)),
      holdSamples ((int) std::lround (settings.holdMs * 0.001 * sampleRate)),
      gainDb (floorDb)
{
}

bool PlainGate::detectorKeepsOpen (float sample)
{
    envelope = std::max (std::abs (sample), envelope * detectorDecay);
    // Hysteresis: once the gate is open, the envelope only has to stay above the lower close
    // level.
    return envelope >= (open ? closeLevel : openLevel);
}

float PlainGate::nextGain (float sample)
{
    // Each sample that keeps the detector open restarts the hold, so the gate closes only after
    // holdSamples samples in a row fail it.
    if (detectorKeepsOpen (sample))
    {
        open = true;
        holdLeft = holdSamples;
    }
    else if (holdLeft > 0)
    {
        --holdLeft;
    }
    else
    {
        open = false;
    }

    // The gain ramps linearly in dB, clamped at 0 dB on the way up and at the floor on the way
    // down.
    gainDb = open ? std::min (0.0, gainDb + attackStepDb) : std::max (floorDb, gainDb - releaseStepDb);
    return levelOf (gainDb);
}

PlainGate::Settings plainGateSettings (float trackPeak, double floorDb)
{
    PlainGate::Settings settings;
    // The 1e-9 guard keeps log10 finite for a silent track, which puts the threshold at -198 dBFS.
    settings.openThresholdDbfs = 20.0 * std::log10 (std::max (trackPeak, 1.0e-9f)) + openBelowPeakDb;
    settings.floorDb = floorDb;
    return settings;
}

std::vector<float> plainGateGains (const float* input, int numSamples, double sampleRate, double floorDb)
{
    float peak = 0.0f;
    for (int i = 0; i < numSamples; ++i)
        peak = std::max (peak, std::abs (input[i]));

    PlainGate gate (plainGateSettings (peak, floorDb), sampleRate);
    std::vector<float> gains ((size_t) numSamples);
    for (int i = 0; i < numSamples; ++i)
        gains[(size_t) i] = gate.nextGain (input[i]);
    return gains;
}

std::vector<float> renderPlainGate (const float* input, int numSamples, double sampleRate, double floorDb)
{
    auto output = plainGateGains (input, numSamples, sampleRate, floorDb);
    for (int i = 0; i < numSamples; ++i)
        output[(size_t) i] *= input[i];
    return output;
}
} // namespace hoopvane::tools
