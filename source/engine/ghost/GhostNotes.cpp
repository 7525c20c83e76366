/*
 * Drives the snare-top ghost per sample in two calls that share its state: control() runs first,
 * opening the trigger window and ghost and capping the gain, then apply() writes the delayed input
 * to a ring and, away from rest, lifts the output and blends in band-passed body taken from that
 * ring.
 */
#include "GhostNotes.h"

#include "engine/dsp/Units.h"

#include <algorithm>
#include <cmath>

namespace hoopvane
{
namespace
{
    constexpr double maximumGhostLift = 0.5849; // +4 dB
    constexpr double bodyLowHz = 100.0, bodyHighHz = 800.0;

    // One-pole smoothing step; at 48 kHz, 2 ms is 96 samples, giving about 0.0104.
    double riseCoefficient (double ms, double sampleRate) noexcept
    {
        return 1.0 - std::exp (-1.0 / (ms * 0.001 * sampleRate));
    }
} // namespace

void GhostNotes::prepare (double sampleRate) noexcept
{
    triggerWindow = (int) (0.025 * sampleRate);
    ghostWindowLength = (int) (0.03 * sampleRate);
    settleTime = (int) (0.002 * sampleRate);
    holdTime = (int) (0.2 * sampleRate);
    blockingTime = (int) (0.15 * sampleRate);
    // Capped at the ring's length: at 384 kHz, 384 samples becomes 255, so the body is then under
    // 1 ms earlier.
    historyOffset = std::min (historySize - 1, (int) (0.001 * sampleRate));

    gainRise = riseCoefficient (2.0, sampleRate);
    gainFall = riseCoefficient (180.0, sampleRate);
    blendRise = riseCoefficient (0.5, sampleRate);
    blendFall = riseCoefficient (50.0, sampleRate);

    // Keeps both filter corners under Nyquist at low sample rates.
    const double nyquistGuard = 0.45 * sampleRate;
    bodyHighPass = rbj::highPass (sampleRate, std::min (bodyLowHz, nyquistGuard), 0.707);
    bodyLowPass = rbj::lowPass (sampleRate, std::min (bodyHighHz, nyquistGuard), 0.707);
    reset();
}

void GhostNotes::reset() noexcept
{
    triggerCountdown = ghostWindow = blocking = 0;
    latchedGhostMode = latchedBottom = false;
    pending = false;
    settleCountdown = holdSamples = 0;
    level = 1.0;
    releaseScale = 1.0;
    ghostGain = 1.0;
    blend = 0.0;
    for (auto& h : history)
        h.fill (0.0f);
    writeIndex = 0;
    for (auto& s : highPassState)
        s.reset();
    for (auto& s : lowPassState)
        s.reset();
}

GhostNotes::Control GhostNotes::control (const Inputs& in) noexcept
{
    Control c;
    // A trigger within 150 ms of the last is ignored, so a burst of claims cannot keep reopening
    // the window.
    if (in.allowed && in.trigger && blocking == 0)
        startWindow (in);

    const bool windowOpen = ghostWindow > 0;
    // Not while a ghost is already pending or held, which would restart its level and settle time.
    if (in.allowed && latchedGhostMode && latchedBottom && windowOpen && in.expanderClosed && ! isActive())
    {
        pending = true;
        settleCountdown = settleTime;
        // The cap follows the note's loudness: a key at 40% of the threshold caps the gain at 0.4.
        level = std::clamp (in.key / std::max (in.thresholdLin, 1.0e-12), 0.15, 0.85);
        releaseScale = in.match > 0.8 ? 1.0 : (in.match > 0.5 ? 0.9 : 0.8);
        c.openNow = true;
    }
    else if (pending)
    {
        settle (in);
    }

    // Counting down after the decisions lets a window opened this sample count it.
    countDown();
    c.releaseScale = isActive() ? releaseScale : 1.0;
    c.gainCap = holdSamples > 0 ? level : 1.0;
    return c;
}

void GhostNotes::startWindow (const Inputs& in) noexcept
{
    triggerCountdown = triggerWindow;
    ghostWindow = ghostWindowLength;
    blocking = blockingTime;
    latchedGhostMode = in.ghostModeOn;
    latchedBottom = in.bottomPartner;
}

void GhostNotes::settle (const Inputs& in) noexcept
{
    // The drum's own opening took over: this is a real hit, not a ghost.
    if (in.openFlag)
    {
        pending = false;
        return;
    }
    if (--settleCountdown > 0)
        return;

    pending = false;
    // A ghost is only held if the key is still at or under half the threshold once settled;
    // otherwise it ends here.
    if (in.key <= 0.5 * in.thresholdLin)
        holdSamples = holdTime;
}

void GhostNotes::countDown() noexcept
{
    triggerCountdown = std::max (0, triggerCountdown - 1);
    ghostWindow = std::max (0, ghostWindow - 1);
    blocking = std::max (0, blocking - 1);
    holdSamples = std::max (0, holdSamples - 1);
}

void GhostNotes::apply (double& left, double& right, double s2, double duck, double dL, double dR) noexcept
{
    history[0][(size_t) writeIndex] = (float) dL;
    history[1][(size_t) writeIndex] = (float) dR;

    // No ghost and both smoothers settled at rest: the stage would leave the pair as it is.
    const bool atRest = ! isActive() && ghostGain == 1.0 && blend == 0.0;
    // The ring is written even at rest, so the body is ready when a ghost starts.
    if (! atRest)
        lift (left, right, s2, duck);

    writeIndex = (writeIndex + 1) & (historySize - 1);
}

void GhostNotes::lift (double& left, double& right, double s2, double duck) noexcept
{
    const bool active = isActive();
    // At s2 = 0 the target is 1.5849 (+4 dB); at s2 = 1 it is unity.
    const double gainTarget = active ? 1.0 + maximumGhostLift * (1.0 - std::clamp (s2, 0.0, 1.0)) : 1.0;
    ghostGain += (gainTarget > ghostGain ? gainRise : gainFall) * (gainTarget - ghostGain);
    const double blendTarget = active ? 1.0 : 0.0;
    blend = flushTiny (blend + (blendTarget > blend ? blendRise : blendFall) * (blendTarget - blend));

    left *= ghostGain;
    right *= ghostGain;
    if (blend > 0.001)
    {
        // Quieter ghosts (lower level) get more body.
        const double amount = duck * (1.0 - std::clamp (level, 0.0, 1.0)) * blend;
        left += amount * bodyOf (0);
        right += amount * bodyOf (1);
    }
}

double GhostNotes::bodyOf (int channel) noexcept
{
    const auto& h = history[(size_t) channel];
    // The mask wraps negative indices, which needs historySize to be a power of two.
    const double earlier = h[(size_t) ((writeIndex - historyOffset) & (historySize - 1))];
    const double highPassed = highPassState[(size_t) channel].process (bodyHighPass, earlier);
    return lowPassState[(size_t) channel].process (bodyLowPass, highPassed);
}
} // namespace hoopvane
