/*
 * Collects one hit's features over a fixed span of samples. open clears the sums, process adds
 * each detector sample until the count reaches the length and reports the close, and formFeatures
 * turns the sums into means and ratios.
 */
#include "HitWindow.h"

#include <algorithm>
#include <cmath>

namespace hoopvane
{
namespace
{
    constexpr double bandQ = 1.0;
} // namespace

void HitWindow::prepare (double sampleRate) noexcept
{
    bodyAndBright.setCoefficients (rbj::bandPass (sampleRate, bodyBandHz, bandQ), rbj::bandPass (sampleRate, brightBandHz, bandQ));
    // At 44.1 kHz, int(661.5) = 661 samples. Very low rates are held to at least 1 sample.
    length = std::max (1, (int) (lengthSeconds * sampleRate));
    reset();
}

void HitWindow::reset() noexcept
{
    bodyAndBright.reset();
    active = false;
    count = 0;
    onsetLevel = hfRatioSum = energySum = peak = inputPeak = bodyEnergy = brightEnergy = 0.0;
}

void HitWindow::open (double onsetEnv) noexcept
{
    active = true;
    count = 0;
    onsetLevel = onsetEnv;
    hfRatioSum = energySum = peak = bodyEnergy = brightEnergy = 0.0;
}

bool HitWindow::process (double x, double hfRatio, double inputLevel) noexcept
{
    // Filtered before the open test, so the band-pass state runs on between windows.
    const auto bands = bodyAndBright.process (x);
    const double body = bands[0], bright = bands[1];

    if (! active)
        return false;

    hfRatioSum += hfRatio;
    energySum += x * x;
    peak = std::max (peak, std::abs (x));
    inputPeak = std::max (inputPeak, inputLevel);
    bodyEnergy += body * body;
    brightEnergy += bright * bright;

    // The window closes on the sample that brings count up to length.
    if (++count < length)
        return false;

    active = false;
    return true;
}

HitWindowFeatures HitWindow::formFeatures() const noexcept
{
    HitWindowFeatures features;

    // count is 0 only before any window has taken a sample; the result then keeps its defaults.
    if (count == 0)
        return features;

    const double n = (double) count;
    features.windowHfRatio = hfRatioSum / n;
    // A silent window gives a crest of 0 instead of dividing by zero.
    features.windowCrest = energySum > 0.0 ? peak / std::sqrt (energySum / n) : 0.0;
    features.onsetLevel = onsetLevel;
    features.peakInputLevel = inputPeak;
    features.hasHighBandEnergy = brightEnergy > denormalFloor;
    features.bandRatio = features.hasHighBandEnergy ? bodyEnergy / brightEnergy : darkBandRatio;
    return features;
}
} // namespace hoopvane
