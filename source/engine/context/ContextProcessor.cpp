#include "ContextProcessor.h"
#include "engine/dsp/Units.h"

#include <algorithm>

namespace hoopvane
{
namespace
{
    // dB of reduction per dB the kit plays over the threshold: a 4:1 ratio.
    constexpr double ratio = 4.0;
    constexpr double slope = 1.0 - 1.0 / ratio;

    // Fractions of the distance to the target per sample. The offset goes quickly when the kit
    // gets loud and comes back slowly, so one quiet bar does not bring it back.
    constexpr double fallRate = 0.003, riseRate = 0.0005;

    constexpr double reductionRiseMs = 400.0, reductionFallMs = 800.0;
    constexpr double offsetSmoothingSeconds = 0.2;

    // The side chain is band-limited before it is measured like the microphone.
    constexpr double sideChainLowPassHz = 12000.0, sideChainHighPassHz = 80.0;
    constexpr double butterworthQ = 0.707;

    double flooredLevel (double level) noexcept { return std::max (denormalFloor, level + denormalFloor); }
} // namespace

ContextProcessor::ContextProcessor() noexcept
{
    setMode (DrumMode::tom);
}

void ContextProcessor::prepare (double sampleRate) noexcept
{
    ctxStep = 1.0 / (offsetSmoothingSeconds * sampleRate);
    reduction.setAttack (AttackReleaseFollower::coefficientFor (reductionRiseMs, sampleRate));
    reduction.setRelease (AttackReleaseFollower::coefficientFor (reductionFallMs, sampleRate));

    own.prepare (sampleRate);
    sideChain.prepare (sampleRate);
    sideChainLowPass.setCoefficients (rbj::lowPass (sampleRate, sideChainLowPassHz, butterworthQ));
    sideChainHighPass.setCoefficients (rbj::highPass (sampleRate, sideChainHighPassHz, butterworthQ));
    reset();
}

void ContextProcessor::reset() noexcept
{
    own.reset();
    sideChain.reset();
    sideChainLowPass.reset();
    sideChainHighPass.reset();
    o = ctx = 0.0;
    reduction.reset();
    settledTarget = notSettled;
}

void ContextProcessor::setMode (DrumMode mode) noexcept
{
    const auto& table = ModeTable::forMode (mode);
    offsetDb = table.contextOffsetDb;
    rangeDb = table.contextRangeDb;
    thresholdDistanceDb = table.contextThresholdDistanceDb;
    usesOwnLevel = mode == DrumMode::snare;
    settledTarget = notSettled; // a new offset to reach
    updateBlockTargets();
}

void ContextProcessor::beginBlock (bool contextOn, double newPressure, double newRefDb) noexcept
{
    enabled = contextOn;
    pressure = newPressure;
    refDb = newRefDb;
    settledTarget = notSettled; // "CONTEXT" may have been switched
    updateBlockTargets();
}

void ContextProcessor::updateBlockTargets() noexcept
{
    // The reference, the mode's range and the pressure seldom change between blocks: the same
    // ones give the same levels and target, without their powers and logarithm.
    thresholdDb = refDb - thresholdDistanceDb;
    if (thresholdDb != levelsFor.thresholdDb || rangeDb != levelsFor.rangeDb)
    {
        levelsFor = { thresholdDb, rangeDb, notWorkedOut };
        thresholdLevel = dbToGain (thresholdDb);
        fullRangeLevel = dbToGain (thresholdDb + rangeDb / slope);
    }
    if (pressure != levelsFor.pressure)
    {
        levelsFor.pressure = pressure;
        pressureTarget = targetFor (flooredLevel (pressure));
    }
}

double ContextProcessor::targetFor (double level) const noexcept
{
    // Compared in the linear domain, so the logarithm is only taken between no and full reduction.
    if (! (level > thresholdLevel))
        return 0.0;
    if (level >= fullRangeLevel)
        return -rangeDb;
    return std::max (-rangeDb, -(gainToDb (level) - thresholdDb) * slope);
}

double ContextProcessor::targetOf (const ContextLevels& path) const noexcept
{
    return usesOwnLevel ? targetFor (flooredLevel (path.getSlowLow())) : pressureTarget;
}

//==============================================================================
void ContextProcessor::process (double x, bool hitInProgress) noexcept
{
    own.process (x, ! hitInProgress);
    follow (targetOf (own));
}

void ContextProcessor::processSideChain (double sc) noexcept
{
    // An external bus chosen as the context source measures the kit for every drum: its own slow
    // level is the pressure, whatever the registry reports.
    sideChain.process (sideChainHighPass.process (sideChainLowPass.process (sc)), true);
    follow (targetFor (flooredLevel (sideChain.getSlowLow())));
}

void ContextProcessor::follow (double target) noexcept
{
    // The steps stop moving the states where rounding leaves them, often a little short of
    // where they head: from there a step towards the same target changes nothing again.
    if (target == settledTarget)
        return;

    const double oBefore = o, reductionBefore = reduction.getValue(), ctxBefore = ctx;
    o = flushTiny (o + (target - o) * (target < o ? fallRate : riseRate));
    reduction.process (std::max (0.0, -o));

    const double ctxRaw = enabled ? std::max (0.0, offsetDb + o) : 0.0;
    ctx = flushTiny (ctx + (ctxRaw - ctx) * ctxStep);

    const bool settled = o == oBefore && reduction.getValue() == reductionBefore && ctx == ctxBefore;
    settledTarget = settled ? target : notSettled;
}
} // namespace hoopvane
