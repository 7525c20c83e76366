/*
 * Shapes the body and the ring of a drum with two peaking bands driven by the gate value.
 * beginBlock clamps the frequencies and splits "RES_GAIN" into a body boost and a ring depth. It
 * redesigns the bands' angle and bandwidth only when these move beyond the tolerances, and selects
 * the listen path. For each sample, processChannels either band-passes through the chosen Solo or
 * runs equalise. There the body gain grows with the gate, the ring cut deepens as the gate closes,
 * and GatedPeak rebuilds coefficients only when the gain in dB changes. With no gain and no
 * listen, the stage becomes settled once the filter states die away, and then passes samples
 * untouched until a later block sets a gain or a listen path.
 */
#include "BodyRingEqualiser.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace hoopvane
{
namespace
{
    constexpr double lowestBoostHz = 30.0, highestBoostHz = 300.0;
    constexpr double lowestCutHz = 40.0, highestCutHz = 500.0;
    // A frequency move of 0.5 Hz or less, or a gain move of 0.1 dB or less, keeps the current
    // design.
    constexpr double frequencyToleranceHz = 0.5, gainToleranceDb = 0.1;

    // The bands narrow as the setting grows, the ring far more than the body, up to 12 dB.
    constexpr double widestSettingDb = 12.0;
    // The Q grows with r = min(1, |gain| / 12). At 6 dB the body's Q is 3.65 and the ring's 7.5;
    // from 12 dB on they are 3.8 and 12.
    constexpr double bodyBaseQ = 3.5, bodyQSpan = 0.3;
    constexpr double ringBaseQ = 3.0, ringQSpan = 9.0;
    // 2Q is floored at 0.2, so alpha stays finite for a Q at or near zero.
    constexpr double smallestDivisor = 0.2; // of sin w, for a Q below 0.1

    // A quarter of the ring cut stays while the gate is open; the rest comes in as it closes.
    constexpr double ringCutOpen = 0.25, ringCutClosing = 0.55;

    // 10^(dB / 40) as an exponential, which is all a per-sample gain change needs.
    constexpr double amplitudePerDb = std::numbers::ln10 / 40.0;

    // What flat bands at rest may still add when they are skipped: far below any output's noise.
    constexpr double restLevel = 1.0e-12;
} // namespace

//==============================================================================
void BodyRingEqualiser::GatedPeak::design (double sampleRate, double frequencyHz, double q) noexcept
{
    const double w = 2.0 * std::numbers::pi * frequencyHz / sampleRate;
    cosW = std::cos (w);
    alpha = std::sin (w) / std::max (2.0 * q, smallestDivisor);
    // The cache is cleared so the next coefficientsFor call uses the new angle even if the gain is
    // unchanged.
    cacheValid = false;
}

const BiquadCoefficients& BodyRingEqualiser::GatedPeak::coefficientsFor (double gainDb) noexcept
{
    // The comparison is exact. A gate value that holds across samples gives the same gain, so the
    // cached coefficients are reused.
    if (cacheValid && gainDb == cachedGainDb)
        return coefficients;

    const double a = std::exp (gainDb * amplitudePerDb);
    // Everything is divided by a0 = 1 + alpha/A. At 0 dB, A = 1, so the numerator equals the
    // denominator and the band is flat.
    const double norm = 1.0 / (1.0 + alpha / a);
    coefficients.b0 = (1.0 + alpha * a) * norm;
    coefficients.b1 = coefficients.a1 = -2.0 * cosW * norm;
    coefficients.b2 = (1.0 - alpha * a) * norm;
    coefficients.a2 = (1.0 - alpha / a) * norm;

    cachedGainDb = gainDb;
    cacheValid = true;
    return coefficients;
}

BiquadCoefficients BodyRingEqualiser::GatedPeak::bandPass() const noexcept
{
    const double norm = 1.0 / (1.0 + alpha);
    // The gain at the centre is 1 and falls away on both sides; the result does not depend on the
    // setting's gain.
    return { alpha * norm, 0.0, -alpha * norm, -2.0 * cosW * norm, (1.0 - alpha) * norm };
}

void BodyRingEqualiser::Solo::reset() noexcept
{
    for (auto& s : states)
        s.reset();
}

//==============================================================================
void BodyRingEqualiser::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    // With designed false, the next beginBlock redesigns both bands for the new rate whatever the
    // settings.
    designed = false;
    reset();
}

void BodyRingEqualiser::reset() noexcept
{
    clearPeakStates();
    bodySolo.reset();
    ringSolo.reset();
}

void BodyRingEqualiser::beginBlock (double boostFreq, double cutFreq, double resGain, bool dual, int newListen) noexcept
{
    const double boostHz = limitDesignFrequency (std::clamp (boostFreq, lowestBoostHz, highestBoostHz), sampleRate);
    const double cutHz = limitDesignFrequency (std::clamp (cutFreq, lowestCutHz, highestCutHz), sampleRate);
    // In DUAL a negative setting counts as 0, so both bands go flat.
    const double gainDb = dual ? std::max (resGain, 0.0) : resGain;
    const double magnitudeDb = std::abs (gainDb);

    if (needsRedesign (boostHz, cutHz, magnitudeDb))
        redesign (boostHz, cutHz, magnitudeDb);

    // TILT gives a positive setting to the body and a negative one to the ring; DUAL both.
    bodyScaleDb = (dual || gainDb >= 0.0) ? gainDb : 0.0;
    ringDepthDb = (dual || gainDb < 0.0) ? magnitudeDb : 0.0;

    setListen (newListen);

    atRest = listen == listenOff && bodyScaleDb == 0.0 && ringDepthDb == 0.0;
    // Any setting that is not at rest clears settled at once. It can become true again only in
    // equalise.
    settled = settled && atRest;
}

bool BodyRingEqualiser::needsRedesign (double boostHz, double cutHz, double magnitudeDb) const noexcept
{
    return ! designed
           || std::abs (boostHz - designedBoostHz) > frequencyToleranceHz
           || std::abs (cutHz - designedCutHz) > frequencyToleranceHz
           || std::abs (magnitudeDb - designedMagnitudeDb) > gainToleranceDb;
}

void BodyRingEqualiser::redesign (double boostHz, double cutHz, double magnitudeDb) noexcept
{
    const double r = std::min (1.0, magnitudeDb / widestSettingDb);
    body.design (sampleRate, boostHz, bodyBaseQ + bodyQSpan * r);
    ring.design (sampleRate, cutHz, ringBaseQ + ringQSpan * r);
    // Listen bands come from the same design, so LISTEN plays the exact band being tuned.
    bodySolo.coefficients = body.bandPass();
    ringSolo.coefficients = ring.bandPass();

    designed = true;
    designedBoostHz = boostHz;
    designedCutHz = cutHz;
    designedMagnitudeDb = magnitudeDb;
}

void BodyRingEqualiser::setListen (int newListen) noexcept
{
    // Any other value counts as off.
    if (newListen != listenBody && newListen != listenRing)
        newListen = listenOff;

    if (newListen == listen)
        return;

    // The path switched to starts from rest rather than from whatever it held when left.
    if (newListen == listenBody)
        bodySolo.reset();
    else if (newListen == listenRing)
        ringSolo.reset();
    else
        clearPeakStates();

    listen = newListen;
}

//==============================================================================
void BodyRingEqualiser::process (double& left, double& right, double gateValue) noexcept
{
    processChannels (left, &right, gateValue);
}

void BodyRingEqualiser::processMono (double& x, double gateValue) noexcept
{
    processChannels (x, nullptr, gateValue);
}

void BodyRingEqualiser::processChannels (double& left, double* right, double gateValue) noexcept
{
    if (listen == listenBody)
        solo (bodySolo, left, right);
    else if (listen == listenRing)
        solo (ringSolo, left, right);
    else
        equalise (left, right, gateValue);
}

void BodyRingEqualiser::equalise (double& left, double* right, double gateValue) noexcept
{
    if (settled)
        return;

    const double g = std::clamp (gateValue, 0.0, 1.0);
    // At gate 0 the body gain is 0 dB, so the body band is flat.
    const auto& bodyCoefficients = body.coefficientsFor (g * bodyScaleDb);
    // The ring gain runs from −0.25 × depth with the gate open to −0.8 × depth with it closed. A
    // depth of 10 dB at gate 0.5 gives −10 × (0.25 + 0.275) = −5.25 dB.
    const auto& ringCoefficients = ring.coefficientsFor (-ringDepthDb * (ringCutOpen + ringCutClosing * (1.0 - g)));

    left = ring.states[0].process (ringCoefficients, body.states[0].process (bodyCoefficients, left));
    if (right != nullptr)
        *right = ring.states[1].process (ringCoefficients, body.states[1].process (bodyCoefficients, *right));

    // Both bands are flat and every state is below 1e-12. The states are zeroed so the filters
    // start from rest when a gain returns.
    if (atRest && statesHaveDiedAway())
    {
        clearPeakStates();
        settled = true;
    }
}

bool BodyRingEqualiser::statesHaveDiedAway() const noexcept
{
    for (const auto* peak : { &body, &ring })
        for (const auto& s : peak->states)
            if (! s.isQuieterThan (restLevel))
                return false;
    return true;
}

void BodyRingEqualiser::clearPeakStates() noexcept
{
    for (auto* peak : { &body, &ring })
        for (auto& s : peak->states)
            s.reset();
    settled = false;
}

void BodyRingEqualiser::solo (Solo& band, double& left, double* right) noexcept
{
    // Listen ignores the gate: the band-pass runs on every sample.
    left = band.states[0].process (band.coefficients, left);
    if (right != nullptr)
        *right = band.states[1].process (band.coefficients, *right);
}
} // namespace hoopvane
