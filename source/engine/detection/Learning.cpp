/*
 * Learns a drum's fingerprint while "CALIBRATE" is on: it gathers hit spectra and measurement
 * statistics, then reduces them to a Fingerprint and clamped reference statistics. beginBlock()
 * drives the state machine. It applies a queued reset, starts learning when calibration turns on
 * with nothing learned, and summarises when calibration turns off mid-learning. It then hands out
 * the completion, link and ended events once each. Each processSample() updates a slow background
 * spectrum from quiet samples, accumulates measurement sums and captures onsets as normalised
 * records. Tom hits are held and dropped if a linked kick or snare matches. The eighth recorded
 * hit calls summarise(), which averages the records and derives the statistics.
 */
#include "Learning.h"
#include "engine/dsp/Units.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

namespace hoopvane
{
namespace
{
    // Closed interval used both to clamp a learned mean and to reject a single measurement.
    struct Range
    {
        double low, high;
    };

    // Where the learned statistics may land: a few odd hits must not teach the discriminator
    // values that would veto or pass everything.
    constexpr Range hfRatioRange { 0.1, 0.6 };
    constexpr Range crestRange { 1.5, 5.0 };
    constexpr Range onsetLevelRange { 0.01, 1.0 };
    constexpr Range riseSlopeRange { 10.0, 200.0 };
    constexpr Range bandRatioRange { 0.1, 5.0 };
    constexpr Range quietRatioRange { 0.2, 0.8 };
    constexpr Range decayRateRange { 0.1, 5.0 };

    // Measurements outside these bounds are failed measurements, not drum properties.
    constexpr double minimumRiseSlope = 5.0;
    constexpr Range decayRateAccepted { 0.05, 10.0 };

    // Only samples whose envelope is below this feed the background spectrum, so the hits
    // themselves do not raise it.
    constexpr double backgroundEnvelopeLimit = 0.085;
    // One-pole smoothing weight: the background follows the quiet signal with a time constant of
    // about 1 / 0.002 = 500 samples.
    constexpr double backgroundWeight = 0.002;
    // A background-subtracted spectrum summing below this is treated as empty, and makeRecord()
    // falls back to the raw spectrum.
    constexpr double emptySpectrumSum = 1.0e-6;

    // At 44.1 kHz this is int(1102.5) = 1102 samples.
    constexpr double tomHoldSeconds = 0.025;
    constexpr double peerSimilarityLimit = 0.88;

    // A quiet capture within 80 ms of a previous quiet capture counts as a roll; "quiet" is below
    // half the learned onset level, and the counter stops at 3.
    constexpr double rollWindowSeconds = 0.08;
    constexpr double rollQuietFraction = 0.5;
    constexpr int maximumRollCounter = 3;

    // With fewer valid records than this, summarise() leaves the drum unlearned.
    constexpr int minimumHitsForFingerprint = 2;
    constexpr int minimumHistogramEntries = 4;
    // quietRatio is only computed from at least four histogram entries, and the quiet level sits 6
    // dB below the histogram's mean level.
    constexpr double quietRatioOffsetDb = 6.0;

    /** Bucket k of the level histogram stands for 2k - 39 dB. */
    int levelBucket (double env) noexcept
    {
        // The floor keeps the logarithm finite for a zero or negative envelope.
        const double db = gainToDb (std::max (env, 1.0e-20));
        // Example: env 0.1 is -20 dB, (20) / 2 = bucket 10, whose centre is 2 * 10 - 39 = -19 dB.
        // Anything at or above 0 dB lands in bucket 19, and anything below -40 dB lands in bucket
        // 0.
        return std::clamp ((int) ((db + 40.0) / 2.0), 0, Learning::numLevelBuckets - 1);
    }

    constexpr double bucketLevelDb (int bucket) noexcept { return 2.0 * bucket - 39.0; }

    // With no samples the target keeps its current value, the default after clearCapturedData() or
    // a restored one.
    void updateMean (double& target, double sum, int count, Range range) noexcept
    {
        if (count > 0)
            target = std::clamp (sum / count, range.low, range.high);
    }

    double sumOf (const BandValues& values) noexcept
    {
        double sum = 0.0;
        for (const double v : values)
            sum += v;
        return sum;
    }
} // namespace

//==============================================================================
void Learning::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    // Truncated to whole samples; resolvePendingHit() compares elapsed sample clocks against it.
    tomHoldSamples = (std::int64_t) (int) (tomHoldSeconds * sampleRate);
    rollWindowSamples = rollWindowSeconds * sampleRate;
    // Drops a pending tom hit and an awaited peak, whose clocks belong to the old rate.
    reset();
}

void Learning::reset() noexcept
{
    pendingHit.active = false;
    peakAwaited = false;
}

void Learning::resetLearning() noexcept
{
    setLearned (false);
    isSnareBottomFlag = false;
    completedInThisSession = false;
    clearCapturedData();
}

void Learning::startLearning() noexcept
{
    learning = true;
    setLearned (false);
    // Unlike resetLearning(), this marks the fingerprint invalid, so nothing stale is reported
    // while the new hits are gathered.
    fingerprint.valid = false;
    isSnareBottomFlag = false;
    clearCapturedData();
}

void Learning::clearCapturedData() noexcept
{
    records.fill ({});
    writeIndex = 0;
    learnHitCount = 0;
    pendingHit.active = false;

    background.fill (0.0);
    sums = {};
    levelHistogram.fill (0);
    hasPreviousCapture = false;

    // Resets every statistic to its default, so a statistic with no measurements this time keeps
    // that default after summariseStatistics().
    statistics = {};
    snareBrightness = 1.0;
}

void Learning::setLearned (bool isNowLearned) noexcept
{
    // Every change starts a new learned (or unlearned) state with its own events.
    fingerprintComplete = learned = isNowLearned;
    completedEventChecked = false;
    linkRequestMade = false;
}

void Learning::restoreFingerprint (const Fingerprint& fp, bool snareBottom, DrumMode mode) noexcept
{
    // The saved state replaces whatever was being learned.
    learning = false;
    pendingHit.active = false;

    fingerprint = fp;
    isSnareBottomFlag = snareBottom;
    // completedInThisSession stays false after this, so takeEvents() never sends a link request
    // for a restored fingerprint.
    setLearned (fp.valid);
    completedInThisSession = false;

    snareBrightness = 1.0;
    if (fp.valid)
        refreshDerivedFields (mode);
}

//==============================================================================
void Learning::applyRequestedReset() noexcept
{
    // The exchange consumes the flag: several requests before one block start produce a single
    // reset. acq_rel pairs with the release store in requestReset().
    if (resetRequested.exchange (false, std::memory_order_acq_rel))
        resetLearning();
}

LearningBlockEvents Learning::beginBlock (bool calibrateOn, bool linkOn, DrumMode mode) noexcept
{
    applyRequestedReset();

    // Calibration switched off mid-learning summarises what was captured so far; with at least two
    // valid records this still yields a fingerprint.
    if (! calibrateOn && learning)
        summarise (mode);
    else if (calibrateOn && ! learning && ! learned)
        startLearning();

    return takeEvents (calibrateOn, linkOn);
}

LearningBlockEvents Learning::takeEvents (bool calibrateOn, bool linkOn) noexcept
{
    LearningBlockEvents events;
    // Reported once and cleared, whether or not the learning produced a fingerprint.
    events.learningEnded = std::exchange (learningEndedSinceLastBlock, false);

    if (! learned)
        return events;

    if (! completedEventChecked)
    {
        completedEventChecked = true;
        // The first check after a new learned state consumes the event; it only reports true if
        // calibration is still on at that moment.
        events.learnCompleted = calibrateOn;
    }

    // Only a learning finished here may switch "LINK" on; a loaded project keeps its choice.
    if (completedInThisSession && ! linkRequestMade && ! linkOn)
    {
        linkRequestMade = true;
        events.linkRequest = true;
    }

    return events;
}

//==============================================================================
void Learning::processSample (const DetectorReadings& r, DrumMode mode, std::int64_t sampleClock, bool remoteHitRecent) noexcept
{
    // The eighth hit's window closes after the summary: its peak still counts.
    if (peakAwaited && r.windowClosed)
        takeCapturedPeak (r.features.peakInputLevel);

    // The captured-peak check above runs even when not learning, so the last hit's peak lands
    // after summarise() has ended learning.
    if (! learning)
        return;

    if (r.env < backgroundEnvelopeLimit)
        updateBackground (r.slowEnergy);

    // Measurements accumulate on every learning sample with a finished measurement, not only on
    // captured hits.
    addMeasurements (r);

    // While a tom hit is held, no new hit can be captured, so at most one hit is pending.
    if (pendingHit.active)
        resolvePendingHit (r, mode, sampleClock, remoteHitRecent);
    else if (r.onset && isCapturing() && ! remoteHitRecent)
        captureHit (r, mode, sampleClock);
}

void Learning::updateBackground (const BandValues& slowEnergy) noexcept
{
    // The background tracks amplitude (square root of energy): with bg 0 and amplitude 1, one
    // sample moves bg to 0.002.
    for (std::size_t k = 0; k < (std::size_t) numBands; ++k)
        background[k] += backgroundWeight * (std::sqrt (std::max (slowEnergy[k], 0.0)) - background[k]);
}

void Learning::addMeasurements (const DetectorReadings& r) noexcept
{
    if (r.windowClosed && r.features.hasHighBandEnergy)
        sums.bandRatio.add (r.features.bandRatio);

    // Rise slopes at or below 5 and decay rates outside 0.05..10 are discarded as failed
    // measurements.
    if (r.riseSlopeMeasured && r.riseSlope > minimumRiseSlope)
        sums.riseSlope.add (r.riseSlope);

    if (r.decayRateMeasured && r.decayRate >= decayRateAccepted.low && r.decayRate <= decayRateAccepted.high)
        sums.decayRate.add (r.decayRate);

    if (r.hitLengthMeasured)
        sums.hitLengthSamples.add (r.hitLengthSamples);
}

//==============================================================================
void Learning::captureHit (const DetectorReadings& r, DrumMode mode, std::int64_t sampleClock) noexcept
{
    sums.onsetLevel.add (r.env);
    sums.hfRatio.add (r.hfRatio);
    sums.crest.add (r.crest);
    ++levelHistogram[(std::size_t) levelBucket (r.env)];
    ++statistics.histogramEntries;
    // Compares against statistics.onsetLevel as it stands, the default or restored value; the mean
    // gathered here only replaces it in summariseStatistics().
    updateRollCounter (r.env, sampleClock);

    const auto hit = makeRecord (r.slowEnergy, r.env);
    // The hit's analysis window is still open; takeCapturedPeak() collects its peak level when it
    // closes.
    peakAwaited = true;

    // A tom's microphone hears the kick and snare loudly: wait until it is clear that the hit
    // was not theirs.
    if (mode == DrumMode::tom)
        pendingHit = { true, sampleClock, hit };
    else
        record (hit, mode);
}

void Learning::updateRollCounter (double env, std::int64_t sampleClock) noexcept
{
    // Example: onsetLevel 0.2 gives a quiet level of 0.1.
    const double quietLevel = rollQuietFraction * statistics.onsetLevel;
    const auto elapsed = sampleClock - previousCaptureClock;

    // A loud capture clears the counter. A quiet one raises it only when the previous capture was
    // also quiet and less than rollWindowSamples earlier.
    if (env >= quietLevel)
        statistics.rollCounter = 0;
    else if (hasPreviousCapture && previousCaptureLevel < quietLevel && elapsed >= 0 && (double) elapsed < rollWindowSamples)
        statistics.rollCounter = std::min (statistics.rollCounter + 1, maximumRollCounter);

    hasPreviousCapture = true;
    previousCaptureLevel = env;
    previousCaptureClock = sampleClock;
}

LearnedHitRecord Learning::makeRecord (const BandValues& slowEnergy, double onsetLevel) const noexcept
{
    BandValues raw {}, amplitudes {};
    for (std::size_t k = 0; k < (std::size_t) numBands; ++k)
    {
        raw[k] = std::sqrt (std::max (slowEnergy[k], 0.0));
        // Subtracting the background leaves the hit's own spectrum; negative differences are
        // floored at zero.
        amplitudes[k] = std::max (0.0, raw[k] - background[k]);
    }

    // A hit no louder than the background would leave nothing: take it as it is.
    double total = sumOf (amplitudes) + 1.0e-20;
    if (total < emptySpectrumSum)
    {
        amplitudes = raw;
        total = sumOf (amplitudes) + 1.0e-20;
    }

    LearnedHitRecord hit;
    double centroidSum = 0.0;
    for (std::size_t k = 0; k < (std::size_t) numBands; ++k)
    {
        centroidSum += bandCentresHz[k] * amplitudes[k];
        // Amplitudes are divided by their total, so a record's bands sum to 1 whatever the hit's
        // loudness.
        hit.amplitudes[k] = amplitudes[k] / total;
    }
    // Amplitude-weighted mean of band centres: amplitudes 3 and 1 at 100 Hz and 1000 Hz give (300
    // + 1000) / 4 = 325 Hz.
    hit.centroidHz = centroidSum / total;
    hit.onsetLevel = onsetLevel;
    hit.valid = true;
    hit.lowCentroidHz = lowBandCentroidHz (hit.amplitudes);
    return hit;
}

void Learning::resolvePendingHit (const DetectorReadings& r, DrumMode mode, std::int64_t sampleClock, bool remoteHitRecent) noexcept
{
    // Waits until tomHoldSamples after the onset, e.g. 1102 samples at 44.1 kHz.
    if (sampleClock - pendingHit.onsetClock < tomHoldSamples)
        return;

    // Decided once: a rejected hit is dropped together with its held peak level.
    pendingHit.active = false;
    if (! remoteHitRecent && ! soundsLikeLinkedPeer (r))
    {
        addPeakLevel (pendingHit.peakLevel);
        record (pendingHit.record, mode);
    }
}

void Learning::takeCapturedPeak (double peakLevel) noexcept
{
    peakAwaited = false;
    // A tom hit waits for its decision (longer than the window); the others are recorded.
    if (pendingHit.active)
        pendingHit.peakLevel = peakLevel;
    else
        addPeakLevel (peakLevel);
}

void Learning::addPeakLevel (double peakLevel) noexcept
{
    // A non-positive peak is ignored and not counted.
    if (peakLevel <= 0.0)
        return;

    auto& s = statistics;
    s.quietestPeakLevel = s.peakLevelCount == 0 ? peakLevel : std::min (s.quietestPeakLevel, peakLevel);
    // Running mean: a mean of 0.4 over two peaks plus a new 0.7 gives (0.8 + 0.7) / 3 = 0.5.
    s.meanPeakLevel = (s.meanPeakLevel * s.peakLevelCount + peakLevel) / (s.peakLevelCount + 1);
    ++s.peakLevelCount;
}

bool Learning::soundsLikeLinkedPeer (const DetectorReadings& r) const noexcept
{
    // Judged on this sample's slow energy, taken when the hold ends, not on the record captured at
    // the onset.
    for (const auto* peer : { peerKick, peerSnare })
        if (peer != nullptr && fingerprintSimilarity (*peer, r.slowEnergy, lowBandCentroidHz (r.slowEnergy), r.env) > peerSimilarityLimit)
            return true;
    return false;
}

void Learning::record (const LearnedHitRecord& hit, DrumMode mode) noexcept
{
    records[(std::size_t) writeIndex] = hit;
    // Capture stops at hitsToLearn and only one tom hit can be pending, so a learning writes at
    // most eight slots from index 0.
    writeIndex = (writeIndex + 1) % recordCapacity;

    // Tested before the increment: with seven hits recorded, this hit is the eighth and triggers
    // the summary.
    const bool lastHit = learnHitCount == hitsToLearn - 1;
    statistics.capturedHits = ++learnHitCount;

    if (lastHit)
        summarise (mode);
}

//==============================================================================
void Learning::summarise (DrumMode mode) noexcept
{
    learning = false;
    pendingHit.active = false;
    learningEndedSinceLastBlock = true;

    // Fewer than two valid records leave the drum unlearned with an invalid fingerprint; the
    // learningEnded event is still reported.
    if (! averageRecords())
    {
        setLearned (false);
        fingerprint.valid = false;
        return;
    }

    setLearned (true);
    completedInThisSession = true;
    // The position the microphone was set to, not the sound: a dull snare top and a bright
    // bottom are both common, and no centroid tells them apart.
    isSnareBottomFlag = mode == DrumMode::snare && positionBottom;
    summariseStatistics();
    refreshDerivedFields (mode);
    std::fill (std::begin (fingerprint.zoomReference), std::end (fingerprint.zoomReference), 0.0);
}

bool Learning::averageRecords() noexcept
{
    BandValues bands {};
    double centroid = 0.0, level = 0.0;
    int n = 0;

    // Reads the slots written since clearCapturedData(), which restarted writing at slot 0.
    for (int i = 0; i < std::min (learnHitCount, recordCapacity); ++i)
    {
        const auto& hit = records[(std::size_t) i];
        if (! hit.valid)
            continue;

        for (std::size_t k = 0; k < (std::size_t) numBands; ++k)
            bands[k] += hit.amplitudes[k];
        centroid += hit.centroidHz;
        level += hit.onsetLevel;
        ++n;
    }

    if (n < minimumHitsForFingerprint)
        return false;

    // Each record sums to 1, so their mean spectrum does too.
    for (auto& b : bands)
        b /= n;
    fingerprint.setBands (bands);
    fingerprint.centroidHz = centroid / n;
    fingerprint.hitLevel = level / n;
    fingerprint.valid = true;
    return true;
}

void Learning::summariseStatistics() noexcept
{
    updateMean (statistics.hfRatio, sums.hfRatio.sum, sums.hfRatio.count, hfRatioRange);
    updateMean (statistics.crest, sums.crest.sum, sums.crest.count, crestRange);
    updateMean (statistics.onsetLevel, sums.onsetLevel.sum, sums.onsetLevel.count, onsetLevelRange);
    updateMean (statistics.riseSlope, sums.riseSlope.sum, sums.riseSlope.count, riseSlopeRange);
    updateMean (statistics.bandRatio, sums.bandRatio.sum, sums.bandRatio.count, bandRatioRange);
    updateMean (statistics.decayRate, sums.decayRate.sum, sums.decayRate.count, decayRateRange);

    // Below four entries quietRatio keeps its current value.
    const int entries = statistics.histogramEntries;
    if (entries < minimumHistogramEntries)
        return;

    // Mean level in dB from bucket centres weighted by their counts; entries equals the
    // histogram's total, since both are incremented and cleared together.
    double meanLevelDb = 0.0;
    for (int k = 0; k < numLevelBuckets; ++k)
        meanLevelDb += levelHistogram[(std::size_t) k] * bucketLevelDb (k);
    meanLevelDb /= entries;

    const double quietLevel = dbToGain (meanLevelDb - quietRatioOffsetDb);
    // Example: a mean of -19 dB gives a quiet level of -25 dB, about 0.056. Against an onsetLevel
    // of 0.1 that is 0.56, inside 0.2..0.8. onsetLevel is at least 0.01 after clamping.
    statistics.quietRatio = std::clamp (quietLevel / statistics.onsetLevel, quietRatioRange.low, quietRatioRange.high);
}

void Learning::refreshDerivedFields (DrumMode mode) noexcept
{
    const auto& fp = fingerprint;
    // Ratio of the four top bands to the four bottom bands; the small term makes two empty sums
    // give 1 rather than 0 / 0.
    snareBrightness = mode == DrumMode::snare
                          ? (fp.band3k5 + fp.band5k + fp.band7k + fp.band10k + 1.0e-12) / (fp.band63 + fp.band125 + fp.band250 + fp.band500 + 1.0e-12)
                          : 1.0;
    refreshLowBandFields (fingerprint);
}

double Learning::getAverageHitLengthMs() const noexcept
{
    // Samples to milliseconds: 2205 samples at 44.1 kHz are 50 ms. With no measured length it
    // returns 0 instead of dividing by a zero count.
    return hasHitLength() ? sums.hitLengthSamples.mean() / sampleRate * 1000.0 : 0.0;
}
} // namespace hoopvane
