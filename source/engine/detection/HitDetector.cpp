/*
 * Runs once per input sample. analyse clears the one-sample event flags, band-limits the mono mix
 * into the detector signal, and updates the band energies, HF ratio, crest and envelope. It then
 * lets the window and the per-hit meters take this sample before it tests for a new onset. An
 * onset opens the window and starts the rise-slope and decay meters, and starts the hit-length
 * meter only for captured hits. Each meter reports once, in the sample its measurement completes,
 * through a flag and a value in readings. prepare must run before analyse so every filter and
 * sample-count span is set.
 */
#include "HitDetector.h"
#include "engine/dsp/Units.h"

#include <algorithm>
#include <cmath>

namespace hoopvane
{
namespace
{
    constexpr double butterworthQ = 0.707;

    constexpr double envAttackMs = 0.15;
    constexpr double envReleaseMs = 25.0;

    // HF ratio: energy above 2 kHz against all of the detector signal, both smoothed alike.
    constexpr double hfCornerHz = 2000.0;
    // One-pole smoothing step per sample (e += 0.02 (v - e)), a time constant of about 1 / 0.02 =
    // 50 samples, or roughly 1.1 ms at 44.1 kHz.
    constexpr double hfWeight = 0.02;

    constexpr int crestBlockSamples = 256;
    // Per-sample decay of the held crest peak: across one 256-sample block it falls to 0.9995^256,
    // about 0.88 of its value.
    constexpr double crestPeakDecay = 0.9995;

    // Attack slopes outside this range are a level step or a numerical accident, not an attack.
    constexpr double attackSlopeMinLevel = 0.001;
    constexpr double attackSlopeMinDbPerMs = 5.0;
    constexpr double attackSlopeMaxDbPerMs = 5000.0;

    constexpr double riseTrackingMs = 5.0;
    constexpr double riseMinimumPeakDelayMs = 0.05;
    constexpr double riseLevelFloor = 1.0e-10;

    constexpr double decayFraction = 0.1;
    constexpr double decayEarliestMs = 5.0;
    constexpr double decayTimeoutMs = 300.0;
    constexpr double decayDbScale = 20.0;
    // Equals 20 / 300, so a hit that times out reads as if it had fallen exactly at 300 ms.
    constexpr double decayTimeoutRate = 1.0 / 15.0;

    constexpr double hitLengthSmoothingHz = 250.0;
    constexpr double hitLengthAttackMs = 0.5;
    constexpr double hitLengthReleaseMs = 100.0;
    constexpr double hitLengthFraction = 0.1;
    constexpr double hitLengthMaximumSeconds = 0.5;

    void setTimes (AttackReleaseFollower& follower, double sampleRate, double attackMs, double releaseMs) noexcept
    {
        follower.setAttack (AttackReleaseFollower::coefficientFor (attackMs, sampleRate));
        follower.setRelease (AttackReleaseFollower::coefficientFor (releaseMs, sampleRate));
    }

} // namespace

//==============================================================================
void HitDetector::OnsetDetector::reset() noexcept
{
    armed = true;
    // With no previous onset, the first crossing is not held to the spacing rule.
    hadOnset = false;
    lastOnset = 0;
}

bool HitDetector::OnsetDetector::detect (double env, double envPrev, const DetectorControl& control, std::int64_t clock) noexcept
{
    // Hysteresis: once an onset disarms the test, the envelope must sink under 0.048 before
    // another upward crossing of 0.12 can count.
    if (env < rearmThreshold)
        armed = true;

    const bool crossing = env >= onsetThreshold && envPrev < onsetThreshold;
    // The gap must be strictly greater than minimumSpacing samples; a spacing of 0 leaves only the
    // re-arm rule in force.
    const bool spaced = ! hadOnset || clock - lastOnset > minimumSpacing;
    // While capturing, a hit another instance just reported is most likely that drum's bleed.
    const bool foreign = control.capturingForLearning && control.remoteHitRecent;

    // A rejected crossing leaves armed, hadOnset and lastOnset untouched, so a later crossing of
    // the same hit can still count.
    if (! (crossing && armed && spaced) || foreign)
        return false;

    armed = false;
    hadOnset = true;
    lastOnset = clock;
    return true;
}

//==============================================================================
void HitDetector::RiseSlopeMeter::prepare (double rate) noexcept
{
    msPerSample = 1000.0 / rate;
    reset();
}

void HitDetector::RiseSlopeMeter::start (double onsetEnv, double envBefore, std::int64_t clock) noexcept
{
    tracking = true;
    onsetClock = peakClock = clock;
    peak = onsetEnv;
    // levelBefore is kept at or above 1e-10, so the dB reference at the lower end of the slope
    // stays finite.
    levelBefore = std::max (envBefore, riseLevelFloor);
}

bool HitDetector::RiseSlopeMeter::track (double env, std::int64_t clock, double& slope) noexcept
{
    if (! tracking)
        return false;

    // The peak moves only while the envelope keeps rising within 5 ms of the onset. The first
    // sample that does not rise, or that comes later, ends the tracking.
    if (env > peak && (double) (clock - onsetClock) * msPerSample <= riseTrackingMs)
    {
        peak = env;
        peakClock = clock;
        return false;
    }

    tracking = false;
    const double riseMs = (double) (peakClock - onsetClock) * msPerSample;

    // A peak reached within 0.05 ms gives no slope and leaves the output untouched. At 44.1 kHz a
    // peak 2 samples after the onset (0.045 ms) is dropped, and one 3 samples after it (0.068 ms)
    // is measured.
    if (riseMs <= riseMinimumPeakDelayMs)
        return false;

    slope = (gainToDb (std::max (peak, denormalFloor)) - gainToDb (levelBefore)) / riseMs;
    return true;
}

//==============================================================================
void HitDetector::DecayMeter::prepare (double rate) noexcept
{
    msPerSample = 1000.0 / rate;
    reset();
}

void HitDetector::DecayMeter::start (double onsetEnv, std::int64_t clock) noexcept
{
    measuring = true;
    onsetClock = clock;
    // The 10 % is taken of the envelope at the onset crossing, not of the later peak.
    threshold = decayFraction * onsetEnv;
}

bool HitDetector::DecayMeter::track (double env, std::int64_t clock, double& rate) noexcept
{
    if (! measuring)
        return false;

    const double elapsedMs = (double) (clock - onsetClock) * msPerSample;

    // A fall before 5 ms is counted only after 5 ms, so the fastest reading is just under 20 / 5 =
    // 4. A fall at 40 ms reads 0.5.
    if (elapsedMs > decayEarliestMs && env < threshold)
        rate = decayDbScale / elapsedMs;
    else if (elapsedMs >= decayTimeoutMs)
        rate = decayTimeoutRate;
    else
        return false;

    measuring = false;
    return true;
}

//==============================================================================
void HitDetector::HitLengthMeter::prepare (double rate) noexcept
{
    smoothing.setCoefficients (rbj::lowPass (rate, hitLengthSmoothingHz, butterworthQ));
    setTimes (follower, rate, hitLengthAttackMs, hitLengthReleaseMs);
    // The cap in samples, for example 22050 at 44.1 kHz.
    maximumSamples = (std::int64_t) (hitLengthMaximumSeconds * rate);
    reset();
}

void HitDetector::HitLengthMeter::reset() noexcept
{
    smoothing.reset();
    follower.reset();
    measuring = risen = false;
    count = 0;
    threshold = 0.0;
}

void HitDetector::HitLengthMeter::start (double onsetEnv) noexcept
{
    measuring = true;
    risen = false;
    count = 0;
    threshold = hitLengthFraction * onsetEnv;
}

bool HitDetector::HitLengthMeter::process (double env, double& lengthSamples) noexcept
{
    // The smoothing and the follower run even while nothing is measured, so a new count starts on
    // settled filters.
    const double level = follower.process (std::abs (smoothing.process (env)));

    if (! measuring)
        return false;

    // The smoothed follower lags the onset by a millisecond or so; the count starts once it has
    // caught up with the threshold, so that lag does not end it at zero.
    if (level > threshold)
    {
        risen = true;
        // A level that stays above the threshold ends the count at maximumSamples + 1.
        if (++count <= maximumSamples)
            return false;
    }
    else if (! risen)
    {
        // Until the smoothed level first exceeds the threshold, nothing ends the measurement
        // except a new start or a reset.
        return false;
    }

    measuring = false;
    lengthSamples = (double) count;
    return true;
}

//==============================================================================
void HitDetector::prepare (double newSampleRate, DrumMode mode) noexcept
{
    // The rate is stored first because setMode and the helpers below design from it.
    sampleRate = newSampleRate;
    msPerSample = 1000.0 / sampleRate;

    hfHighPass.setCoefficients (rbj::highPass (sampleRate, hfCornerHz, butterworthQ));
    setTimes (envelope, sampleRate, envAttackMs, envReleaseMs);
    bands.prepare (sampleRate);
    window.prepare (sampleRate);
    riseSlope.prepare (sampleRate);
    decay.prepare (sampleRate);
    hitLength.prepare (sampleRate);
    setMode (mode);

    // The reset comes last, so every filter starts from zero on its new coefficients.
    reset();
}

void HitDetector::setMode (DrumMode mode) noexcept
{
    const auto& table = ModeTable::forMode (mode);
    detectorLowPass.setCoefficients (rbj::lowPass (sampleRate, table.detectorLowPassHz, butterworthQ));
    detectorHighPass.setCoefficients (rbj::highPass (sampleRate, table.detectorHighPassHz, butterworthQ));
    // Spacing is truncated to whole samples.
    onsets.setMinimumSpacing ((std::int64_t) (sampleRate * table.minimumOnsetSpacingSeconds));
}

void HitDetector::reset() noexcept
{
    detectorLowPass.reset();
    detectorHighPass.reset();
    hfHighPass.reset();
    bands.reset();
    envelope.reset();
    onsets.reset();
    window.reset();
    riseSlope.reset();
    decay.reset();
    hitLength.reset();

    hfEnergy = fullEnergy = 0.0;
    crestPeak = crestEnergySum = 0.0;
    crestCount = 0;
    envPrev = 0.0;

    // Clears every published value, not only the event flags.
    readings = {};
}

//==============================================================================
const DetectorReadings& HitDetector::analyse (double left, double right, const DetectorControl& control, std::int64_t sampleClock) noexcept
{
    // Event flags are cleared first, so each reads true only in the sample its event happened.
    clearEvents();

    const double x = detectorSignal (left, right);
    bands.process (x);
    updateHfRatio (x);
    updateCrest (x);

    const double envBefore = envPrev;
    const double env = envelope.process (std::abs (x));
    // The attack slope compares only this sample's envelope with the previous one.
    updateAttackSlope (env, envBefore);

    readings.detectorSignal = x;
    // A full-band level taken from the raw pair, outside the detector band.
    readings.inputLevel = 0.5 * (std::abs (left) + std::abs (right));
    readings.env = env;
    readings.envPrev = envBefore;
    readings.slowEnergy = bands.getSlowEnergy();
    readings.fastEnergy = bands.getFastEnergy();

    // Runs before the onset test, so a new hit's window and meters first see the sample after its
    // onset.
    measureHit (x, sampleClock);

    // While onsets are disabled, detect is not called at all, so the onset test does not re-arm
    // either.
    if (control.onsetsEnabled && onsets.detect (env, envBefore, control, sampleClock))
        startHit (env, envBefore, control.capturingForLearning, sampleClock);

    envPrev = env;
    return readings;
}

void HitDetector::clearEvents() noexcept
{
    readings.onset = false;
    readings.windowClosed = false;
    readings.riseSlopeMeasured = false;
    readings.decayRateMeasured = false;
    readings.hitLengthMeasured = false;
}

double HitDetector::detectorSignal (double left, double right) noexcept
{
    const double mono = 0.5 * (left + right);
    // Low-pass then high-pass, which makes the mode's detector band.
    return detectorHighPass.process (detectorLowPass.process (mono));
}

void HitDetector::updateHfRatio (double x) noexcept
{
    // Smoothing the two energies before dividing keeps the ratio finite at every zero crossing
    // of x, where a ratio of instantaneous squares explodes.
    const double hp = hfHighPass.process (x);
    hfEnergy = flushTiny (hfEnergy + hfWeight * (hp * hp - hfEnergy));
    fullEnergy = flushTiny (fullEnergy + hfWeight * (x * x - fullEnergy));
    // Both energies use the same smoothing, so their ratio compares like with like. denormalFloor
    // keeps the division defined when the signal is silent.
    readings.hfRatio = hfEnergy / (fullEnergy + denormalFloor);
}

void HitDetector::updateCrest (double x) noexcept
{
    // The held peak is not cleared at each block. A peak from an earlier block still counts,
    // decayed.
    crestPeak = flushTiny (std::max (std::abs (x), crestPeakDecay * crestPeak));
    crestEnergySum += x * x;

    if (++crestCount < crestBlockSamples)
        return;

    // Peak over the RMS of the last 256 samples. readings.crest changes only once per block and
    // holds between blocks.
    readings.crest = crestPeak / (std::sqrt (crestEnergySum / crestBlockSamples) + denormalFloor);
    crestEnergySum = 0.0;
    crestCount = 0;
}

void HitDetector::updateAttackSlope (double env, double envBefore) noexcept
{
    // Only on the sample the envelope crosses up through 0.12 from a level of at least 0.001.
    if (env < onsetThreshold || envBefore < attackSlopeMinLevel || envBefore >= onsetThreshold)
        return;

    const double slope = gainToDb (env / envBefore) / msPerSample;

    // A slope outside 5 to 5000 dB per ms leaves the previous attackSlope in place.
    if (slope >= attackSlopeMinDbPerMs && slope <= attackSlopeMaxDbPerMs)
        readings.attackSlope = slope;
}

void HitDetector::measureHit (double x, std::int64_t clock) noexcept
{
    const double env = readings.env;

    if (riseSlope.track (env, clock, readings.riseSlope))
        readings.riseSlopeMeasured = true;

    if (decay.track (env, clock, readings.decayRate))
        readings.decayRateMeasured = true;

    if (hitLength.process (env, readings.hitLengthSamples))
        readings.hitLengthMeasured = true;

    if (window.process (x, readings.hfRatio, readings.inputLevel))
    {
        readings.windowClosed = true;
        readings.features = window.formFeatures();
        // Copies whatever the readings hold now. The rise slope is finished within 5 ms of the
        // onset, but the decay rate is written only once its hit has fallen or timed out, which
        // can be after this window closes.
        readings.features.riseSlope = readings.riseSlope;
        readings.features.decayRate = readings.decayRate;
    }
}

void HitDetector::startHit (double env, double envBefore, bool captured, std::int64_t clock) noexcept
{
    readings.onset = true;
    window.open (env);
    riseSlope.start (env, envBefore, clock);
    decay.start (env, clock);

    // Only captured hits are given a length.
    if (captured)
        hitLength.start (env);
}
} // namespace hoopvane
