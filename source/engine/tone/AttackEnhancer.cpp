/*
 * Adds "ATTACK" to a drum signal in two ways that share one sample path. beginBlock switches the
 * stage on above 0.01 and redesigns a high shelf and a peak whose gains scale with "ATTACK". For
 * each sample, processChannels runs a transient detector on the level input, filters each channel
 * through the shelf and then the peak, and, while gate × transient is above 0.1, adds the
 * difference between a tanh-saturated and a plain high-passed sample. The detector output is
 * summed for takeMeanTransient. prepare must run first, to set the rate and the detector's
 * coefficients.
 */
#include "AttackEnhancer.h"

#include <algorithm>
#include <cmath>

namespace hoopvane
{
namespace
{
    constexpr double activeAbove = 0.01;
    constexpr double redesignStep = 0.001;

    constexpr double shelfHz = 3500.0, shelfQ = 0.55, shelfRangeDb = 4.0; // alpha = sin w / 1.1
    constexpr double peakHz = 4500.0, peakQ = 1.4, peakRangeDb = 2.0; // alpha = sin w / 2.8

    constexpr double levelHighPassHz = 800.0, levelHighPassQ = 0.707;
    // Each sample moves the smoothed level 95% of the way to the new level.
    constexpr double levelSmoothing = 0.05; // weight of the previous smoothed level
    constexpr double riseAttackMs = 0.03, riseReleaseMs = 5.0, riseScale = 10.0;
    constexpr double edgeAttackMs = 0.05, edgeReleaseMs = 8.0;
    constexpr double edgeWeight = 4.0, riseWeight = 6.0;

    // Only a clear transient of an open gate is enhanced; anything less adds nothing, so no
    // offset is left behind between hits.
    constexpr double triggerAbove = 0.1;
    constexpr double amountScale = 0.5;
    constexpr double driveIntoTanh = 2.0;
} // namespace

void AttackEnhancer::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    designed = false;
    // An inactive stage skips the design. Because designed is false, the first beginBlock that
    // switches it on designs it.
    if (active)
        design (attack);

    // The detector's coefficients do not depend on "ATTACK", so they are built only here.
    levelHighPassCoefficients = rbj::highPass (sampleRate, levelHighPassHz, levelHighPassQ);
    riseFollower.setAttack (AttackReleaseFollower::coefficientFor (riseAttackMs, sampleRate));
    riseFollower.setRelease (AttackReleaseFollower::coefficientFor (riseReleaseMs, sampleRate));
    edgeFollower.setAttack (AttackReleaseFollower::coefficientFor (edgeAttackMs, sampleRate));
    edgeFollower.setRelease (AttackReleaseFollower::coefficientFor (edgeReleaseMs, sampleRate));
    // States left by the old rate would not match the new coefficients.
    reset();
}

void AttackEnhancer::reset() noexcept
{
    clearStates();
    smoothedLevel = 0.0;
    transientSum = 0.0;
    transientCount = 0;
}

void AttackEnhancer::clearStates() noexcept
{
    for (auto* states : { &shelfStates, &peakStates })
        for (auto& s : *states)
            s.reset();

    levelHighPass.reset();
    riseFollower.reset();
    edgeFollower.reset();
}

void AttackEnhancer::beginBlock (double newAttack) noexcept
{
    attack = newAttack;
    const bool nowActive = attack > activeAbove;

    // Switched on again, the filters start from rest rather than from the states they were left
    // with; the smoothed level has followed the input all along.
    if (nowActive && ! active)
        clearStates();
    active = nowActive;

    // needsRedesign is asked only while active, so "ATTACK" moves made while off are caught up
    // when the stage comes back on.
    if (active && needsRedesign (attack))
        design (attack);
}

bool AttackEnhancer::needsRedesign (double newAttack) const noexcept
{
    // The comparison is with the designed value, not the last block's, so a slow drift still
    // redesigns once it adds up. Designed at 0.5000, 0.5008 keeps the design and 0.5012 redesigns.
    return ! designed || std::abs (newAttack - designedAttack) > redesignStep;
}

void AttackEnhancer::design (double newAttack) noexcept
{
    shelfCoefficients = rbj::highShelf (sampleRate, shelfHz, shelfQ, shelfRangeDb * newAttack);
    peakCoefficients = rbj::peaking (sampleRate, peakHz, peakQ, peakRangeDb * newAttack);
    designedAttack = newAttack;
    designed = true;
}

//==============================================================================
void AttackEnhancer::process (double& left, double& right, double levelInput, double gateValue, double hLeft, double hRight) noexcept
{
    processChannels (left, &right, levelInput, gateValue, hLeft, hRight);
}

void AttackEnhancer::processMono (double& x, double levelInput, double gateValue, double h) noexcept
{
    processChannels (x, nullptr, levelInput, gateValue, h, h);
}

void AttackEnhancer::processChannels (double& left, double* right, double levelInput, double gateValue, double hLeft, double hRight) noexcept
{
    // Inactive samples are counted with no transient added, so they pull the mean down.
    ++transientCount;
    if (! active)
    {
        // While off, the smoothed level follows the input exactly, so switching on does not show a
        // false rise from an old level.
        smoothedLevel = levelInput;
        return;
    }

    const double t = detectTransient (levelInput);
    transientSum += t;

    left = shape (0, left);
    if (right != nullptr)
        *right = shape (1, *right);

    const double trigger = gateValue * t;
    // A closed gate or a weak transient adds nothing. With gate 1, t 0.5 and attack 0.8, amount =
    // 0.2. For a small h, tanh(2h) − h is about h, so about 0.2 h is added; a large h saturates.
    if (trigger > triggerAbove)
    {
        const double amount = trigger * attack * amountScale;
        left += amount * (std::tanh (driveIntoTanh * hLeft) - hLeft);
        if (right != nullptr)
            *right += amount * (std::tanh (driveIntoTanh * hRight) - hRight);
    }
}

double AttackEnhancer::detectTransient (double level) noexcept
{
    // The rise is measured against the smoothed level from before this sample is folded in, so it
    // is the jump above the recent level, times 10.
    const double rise = riseFollower.process (riseScale * std::max (0.0, level - smoothedLevel));
    smoothedLevel = flushTiny ((1.0 - levelSmoothing) * level + levelSmoothing * smoothedLevel);
    const double edge = edgeFollower.process (std::abs (levelHighPass.process (levelHighPassCoefficients, level)));
    // The weighted sum is clamped to 0 … 1. For example, edge 0.05 and rise 0.1 give 0.2 + 0.6 =
    // 0.8.
    return std::clamp (edgeWeight * edge + riseWeight * rise, 0.0, 1.0);
}

double AttackEnhancer::shape (int channel, double x) noexcept
{
    const auto c = (size_t) channel;
    // Shelf first, then peak, each with its own per-channel state. Mono uses channel 0 only.
    return peakStates[c].process (peakCoefficients, shelfStates[c].process (shelfCoefficients, x));
}

double AttackEnhancer::takeMeanTransient() noexcept
{
    // With no samples since the last call the mean is 0 rather than a division by zero.
    const double mean = transientCount > 0 ? transientSum / transientCount : 0.0;
    transientSum = 0.0;
    transientCount = 0;
    return mean;
}
} // namespace hoopvane
