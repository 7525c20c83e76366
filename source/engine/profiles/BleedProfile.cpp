/*
 * Keeps what one instance has learned about one source's bleed. created() and installed() build a
 * profile, and measureDelay() averages arrival ages. takeSnapshot() and followSnapshotPeak() hold
 * one hit's measurement until updateWhenDue() folds it into the shape, level, delay and ratio.
 * Updates are at least 4000 samples apart, counted by ageBy(). refreshDerived() recomputes the
 * band shares and the ratio deviation after each change.
 */
#include "BleedProfile.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace hoopvane
{
namespace
{
    constexpr double earlyUpdateWeight = 0.5, laterUpdateWeight = 0.12;
    constexpr int earlyUpdates = 3;
    constexpr double minimumRatioConfidence = 0.005;
    constexpr double largestRatio = 0.95; // louder than the source hit is not its bleed
    constexpr double minimumRatioVariance = 0.001;

    // Sums bands first to last inclusive as a share of the total; the tiny term leaves an empty
    // shape at 0 instead of dividing by zero.
    double shareOf (const BandValues& shape, int first, int last, double total) noexcept
    {
        double sum = 0.0;
        for (int k = first; k <= last; ++k)
            sum += shape[(std::size_t) k];
        return sum / (total + 1.0e-12);
    }
} // namespace

bool BleedProfileData::isUsable() const noexcept
{
    const auto finite = [] (double x) { return std::isfinite (x); };
    return std::all_of (bandShape.begin(), bandShape.end(), finite) && finite (meanLevel) && finite (meanDelay)
           && finite (ratioMean) && finite (ratioM2) && ratioM2 >= 0.0 && updateCount >= 0 && ratioCount >= 0;
}

BleedProfile BleedProfile::created (std::int32_t hash, int group) noexcept
{
    BleedProfile p;
    p.sourceHash = hash;
    p.sourceMode = group;
    p.active = true;
    p.refreshDerived();
    return p;
}

BleedProfile BleedProfile::installed (std::int32_t hash, const BleedProfileData& d) noexcept
{
    // A group read from saved data is clamped to 0..2, and the delay is floored at 48 samples.
    auto p = created (hash, std::clamp (d.sourceMode, 0, 2));
    p.bandShape = d.bandShape;
    p.meanLevel = d.meanLevel;
    p.meanDelay = d.meanDelay;
    p.updateCount = d.updateCount;
    p.ratioMean = d.ratioMean;
    p.ratioM2 = d.ratioM2;
    p.ratioCount = d.ratioCount;
    p.delaySamples = std::max (minimumDelaySamples, d.delaySamples);
    p.delayLearned = d.delayLearned;
    p.refreshDerived();
    return p;
}

BleedProfileData BleedProfile::data() const noexcept
{
    return { bandShape, meanLevel, meanDelay, updateCount, sourceMode, ratioMean, ratioM2, ratioCount, delaySamples, delayLearned };
}

void BleedProfile::resetLearning() noexcept
{
    auto fresh = created (sourceHash, sourceMode);
    // Starting the spacing counter at its limit lets the next pending snapshot fold in at once.
    fresh.samplesSinceUpdate = updateSpacingSamples;
    fresh.sourceVersion = sourceVersion;
    fresh.sourceVersionKnown = sourceVersionKnown;
    *this = fresh;
}

void BleedProfile::noteSourceVersion (std::int32_t version) noexcept
{
    // The first version heard is only recorded; only a later, different one resets learning.
    if (sourceVersionKnown && version != sourceVersion)
        resetLearning();
    sourceVersion = version;
    sourceVersionKnown = true;
}

void BleedProfile::measureDelay (int age, std::int64_t eventTime) noexcept
{
    delayEventTime = eventTime;
    delaySum += age;
    // From the fifth measure on, the delay is the mean of all measures so far: ages 140, 150, 160,
    // 150 and 150 give 150.
    if (++delayMeasures < delayMeasurementsNeeded)
        return;

    delaySamples = std::max (minimumDelaySamples, (int) (delaySum / delayMeasures));
    delayLearned = true;
}

void BleedProfile::takeSnapshot (const BandValues& fastEnergy, double level, double confidence, int age, std::int64_t eventTime) noexcept
{
    snapshot = { fastEnergy, level, confidence, age, true, eventTime };
}

void BleedProfile::followSnapshotPeak (double level, std::int64_t eventTime) noexcept
{
    // Only the remote hit that took the snapshot can raise its level.
    if (snapshot.pending && snapshot.eventTime == eventTime)
        snapshot.level = std::max (snapshot.level, level);
}

void BleedProfile::updateWhenDue() noexcept
{
    if (! snapshot.pending || samplesSinceUpdate < updateSpacingSamples)
        return;

    // The first three updates move halfway toward each measurement and later ones only 12 percent,
    // so a young profile settles fast and a mature one shrugs off a stray hit.
    const double w = updateCount < earlyUpdates ? earlyUpdateWeight : laterUpdateWeight;

    double energySum = 0.0;
    for (const double e : snapshot.energy)
        energySum += std::max (0.0, e);
    const double norm = 1.0 / std::sqrt (energySum + 1.0e-12);

    for (std::size_t k = 0; k < (std::size_t) numBands; ++k)
        bandShape[k] += w * (std::sqrt (std::max (0.0, snapshot.energy[k])) * norm - bandShape[k]);

    meanLevel += w * (snapshot.level - meanLevel);
    meanDelay += w * (snapshot.age - meanDelay);

    // A level of 0.3 under a confidence of 0.6 adds the ratio 0.5. A ratio above 0.95, or a
    // confidence of 0.005 or less, adds nothing.
    if (snapshot.confidence > minimumRatioConfidence && snapshot.level / snapshot.confidence <= largestRatio)
        addRatio (snapshot.level / snapshot.confidence);

    ++updateCount;
    samplesSinceUpdate = 0;
    snapshot.pending = false;
    refreshDerived();
}

void BleedProfile::addRatio (double ratio) noexcept
{
    // Welford's running mean and sum of squared deviations.
    ++ratioCount;
    const double oldMean = ratioMean;
    ratioMean += (ratio - oldMean) / ratioCount;
    // Ratios 0.4 and then 0.6 give means 0.4 and 0.5 and M2 values 0 and (0.6 - 0.5) * (0.6 - 0.4)
    // = 0.02, so the variance is 0.02.
    ratioM2 += (ratio - ratioMean) * (ratio - oldMean);
}

void BleedProfile::ageBy (int numSamples) noexcept
{
    constexpr auto most = std::numeric_limits<std::int32_t>::max();
    // The count saturates at the int32 maximum rather than wrapping while a profile waits long
    // between updates.
    samplesSinceUpdate = samplesSinceUpdate > most - numSamples ? most : samplesSinceUpdate + numSamples;
}

void BleedProfile::refreshDerived() noexcept
{
    double total = 0.0;
    for (const double v : bandShape)
        total += v;
    lowShare = shareOf (bandShape, band::hz63, band::hz250, total);
    midShare = shareOf (bandShape, band::hz500, band::hz2k, total);
    highShare = shareOf (bandShape, band::hz3k5, band::hz10k, total);

    // A single ratio has no spread yet; the floor stands in for it.
    const double variance = ratioCount >= 2 ? ratioM2 / (ratioCount - 1) : 0.0;
    // With a single ratio, or a variance under 0.001, the deviation is sqrt (0.001), about 0.032.
    ratioDeviation = std::sqrt (std::max (minimumRatioVariance, variance));
}
} // namespace hoopvane
