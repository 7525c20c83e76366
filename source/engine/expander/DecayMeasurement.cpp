/*
 * Runs a high-pass at the band's top and a band-pass at its centre on every delayed sample, and
 * follows their levels while a hit is being measured. The first 4 ms give each band's peak, which
 * decides whether the hit is strong and well matched enough; a snapshot at 40 ms and the level at
 * 100 ms give a drop in dB per ms. finish() smooths that rate per band, and from the sixth
 * measurement on it turns the rates into the release times. startHit is called when a hit is
 * accepted, and process once per sample.
 */
#include "DecayMeasurement.h"
#include "engine/dsp/Units.h"

#include <algorithm>
#include <cmath>

namespace hoopvane
{
namespace
{
    constexpr double peakWindowMs = 4.0;
    constexpr double firstSnapshotMs = 40.0;
    constexpr double secondSnapshotMs = 100.0;
    constexpr double snapshotSpanMs = secondSnapshotMs - firstSnapshotMs;
    constexpr double restartGuardMs = 15.0;

    constexpr double highPassQ = 0.707;
    constexpr double centreBandPassQ = 0.8; // alpha = sin w / 1.6

    constexpr double audiblePeak = 0.01;
    constexpr double minimumMatch = 0.6;
    constexpr double minimumDropDb = 0.5;
    constexpr double minimumRate = 0.01;

    constexpr double rateWeight = 0.25, outlierRateWeight = 0.05;
    constexpr int settlingMeasurements = 4;

    /** Three time constants of a decay of `rate` dB per ms (8.686 dB per neper). */
    double releaseForRate (double rate, double lowestMs, double highestMs) noexcept
    {
        // A rate of 0.2 dB per ms gives 3 × 8.686 / 0.2 ≈ 130 ms; a rate of 0.05 gives about 521
        // ms, which is clamped to highestMs.
        return std::clamp (3.0 * 8.686 / rate, lowestMs, highestMs);
    }

} // namespace

void DecayMeasurement::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    peakSamples = samplesForMs (peakWindowMs, sampleRate);
    firstSnapshotSamples = samplesForMs (firstSnapshotMs, sampleRate);
    secondSnapshotSamples = samplesForMs (secondSnapshotMs, sampleRate);
    restartGuardSamples = samplesForMs (restartGuardMs, sampleRate);
    reset();
}

void DecayMeasurement::setBand (const DetectionBand& band) noexcept
{
    high.coefficients = rbj::highPass (sampleRate, band.highHz, highPassQ);
    centre.coefficients = rbj::bandPass (sampleRate, band.centreHz(), centreBandPassQ);
}

void DecayMeasurement::reset() noexcept
{
    for (auto* band : { &high, &centre })
    {
        band->s1 = band->s2 = DoublePair {};
        band->outputs = {};
        band->level = band->peak = band->snapshot = 0.0;
    }

    measuring = false;
    elapsed = 0;
    // Starting past the guard lets the first startHit after a reset begin at once.
    sinceLastStart = restartGuardSamples + 1;
}

void DecayMeasurement::startHit (double acceptMatch) noexcept
{
    // A hit within the guard leaves the running measurement alone instead of restarting it.
    if (sinceLastStart <= restartGuardSamples)
        return;

    measuring = true;
    elapsed = 0;
    sinceLastStart = 0;
    matchAtStart = acceptMatch;
    // Only this hit's peak and snapshot are cleared; smoothedRate carries over from earlier hits.
    high.peak = centre.peak = 0.0;
    high.snapshot = centre.snapshot = 0.0;
}

void DecayMeasurement::BandDecay::filter (double left, double right) noexcept
{
    // BiquadState's operations, both channels at once.
    const auto& c = coefficients;
    const DoublePair x { left, right };
    // Transposed direct form II: the output uses s1, then both states are updated from the input
    // and that output.
    const DoublePair y = c.b0 * x + s1;
    s1 = flushTiny (c.b1 * x - c.a1 * y + s2);
    s2 = flushTiny (c.b2 * x - c.a2 * y);
    outputs = { y[0], y[1] };
}

void DecayMeasurement::BandDecay::updateLevel() noexcept
{
    level = 0.5 * (std::abs (outputs[0]) + std::abs (outputs[1]));
}

void DecayMeasurement::process (double left, double right) noexcept
{
    // The filters run between measurements too, so a measurement starts on settled states.
    high.filter (left, right);
    centre.filter (left, right);

    if (sinceLastStart <= restartGuardSamples)
        ++sinceLastStart;

    if (! measuring)
        return;

    // Only a running measurement reads the levels.
    high.updateLevel();
    centre.updateLevel();
    ++elapsed;
    if (elapsed <= peakSamples)
    {
        high.peak = std::max (high.peak, high.level);
        centre.peak = std::max (centre.peak, centre.level);
        // The strength check runs once, at the end of the peak window; a weak or poorly matched
        // hit stops here and leaves the rates untouched.
        if (elapsed == peakSamples && tooWeakToMeasure())
            measuring = false;
        return;
    }

    if (elapsed == firstSnapshotSamples)
    {
        high.snapshot = high.level;
        centre.snapshot = centre.level;
    }
    else if (elapsed >= secondSnapshotSamples)
    {
        // The level at the second snapshot's sample is passed to updateRate as the later value.
        finish();
    }
}

bool DecayMeasurement::tooWeakToMeasure() const noexcept
{
    return (high.peak < audiblePeak && centre.peak < audiblePeak) || matchAtStart < minimumMatch;
}

void DecayMeasurement::BandDecay::updateRate (int measurementsSoFar) noexcept
{
    const double first = snapshot, second = level;
    // Only a level that fell from an audible snapshot is measured, which also keeps the ratio
    // below away from division by zero.
    if (! (second > 1.0e-8 && first > second && first > 1.0e-6))
        return;

    // A snapshot of 0.1 and a later level of 0.02 give a ratio of 5, about 14 dB, and a rate of
    // about 0.23 dB per ms over the 60 ms span.
    const double dropDb = gainToDb (first / second);
    if (dropDb <= minimumDropDb)
        return;

    const double rate = dropDb / snapshotSpanMs;
    if (measurementsSoFar == 0 || smoothedRate <= 0.0)
    {
        smoothedRate = rate;
        return;
    }

    // Once settled, a hit that decays very differently (a choke, a ringing bleed) moves the
    // estimate only a little.
    const double change = rate / smoothedRate;
    // With a smoothed rate of 0.2 and a new rate of 0.5, the change is 2.5: once settled, the
    // estimate moves by 0.05 × 0.3 to 0.215 instead of by 0.25 × 0.3 to 0.275.
    const bool outlier = measurementsSoFar >= settlingMeasurements && (change < 0.5 || change > 2.0);
    smoothedRate += (outlier ? outlierRateWeight : rateWeight) * (rate - smoothedRate);
}

void DecayMeasurement::finish() noexcept
{
    measuring = false;
    high.updateRate (measurements);
    centre.updateRate (measurements);
    // The count also grows when updateRate rejected the hit, so adaptive releases may start before
    // six rates have been taken in.
    ++measurements;

    if (measurements < measurementsBeforeAdaptive)
        return;

    adaptive = true;
    // A rate at or below minimumRate leaves that band's previous release as it was, which at first
    // is 180 ms for the centre and 120 ms for the top.
    if (high.smoothedRate > minimumRate)
        relHigh = releaseForRate (high.smoothedRate, 30.0, 300.0);
    if (centre.smoothedRate > minimumRate)
        relCentre = releaseForRate (centre.smoothedRate, 50.0, 300.0);
}
} // namespace hoopvane
