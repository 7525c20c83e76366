/*
 * Judges, sample by sample, how well a remote hit's learned bleed profile explains the sound on
 * this microphone. CurrentShape normalises the band energies once per sample, and shapeSimilarity
 * compares that shape with the learned one. bleedProbability combines arrival, level and shape
 * into one score, while remoteSuspicion and levelFitsSourceBleed test the level alone. duckLimitDb
 * fades a group's duck depth with the hit's age.
 */
#include "BleedEvidence.h"

#include <algorithm>
#include <cmath>

namespace hoopvane
{
namespace
{
    constexpr int kickGroup = 0, snareGroup = 1, tomGroup = 2;

    constexpr double minimumShapeSum = 0.005;
    constexpr double arrivalWeightingFloor = 0.3; // below it the arrival time does not matter
    constexpr double ownHitRatio = 1.5; // this much above the bleed's level is the own drum
    constexpr double heldSuspicionBand = 144.0; // |age offset|, samples
    constexpr double duckAgeBand = 383.0;

    double weightOf (const BandValues* weights, std::size_t k) noexcept
    {
        // Each weight from 0 to 1 maps to 0.4 to 1.0, so no band drops out entirely; without
        // weights every band counts fully.
        return weights != nullptr ? 0.6 * (*weights)[k] + 0.4 : 1.0;
    }

    double expectedLevel (const RemoteHit& hit) noexcept { return hit.confidence * hit.profile->ratioMean; }
} // namespace

const BandValues* CurrentShape::get() noexcept
{
    if (energy == nullptr)
        return nullptr;

    if (! computed)
    {
        double total = 0.0;
        for (const double e : *energy)
            total += std::max (e, 0.0);
        // Scaling each band's amplitude by one over the root of the total energy gives a vector of
        // unit length; the tiny term keeps silence from dividing by zero.
        const double norm = 1.0 / std::sqrt (1.0e-20 + total);
        for (std::size_t k = 0; k < (std::size_t) numBands; ++k)
            amplitude[k] = std::sqrt (std::max ((*energy)[k], 0.0)) * norm;
        computed = true;
    }
    return &amplitude;
}

double shapeSimilarity (const BleedProfile& profile, const BandValues& current, const BandValues* weights) noexcept
{
    if (! profile.isLearned())
        return 0.0;

    double dot = 0.0, currentSquares = 0.0, learnedSquares = 0.0, learnedSum = 0.0;
    for (std::size_t k = 0; k < (std::size_t) numBands; ++k)
    {
        const double u = weightOf (weights, k);
        const double c = u * current[k], l = u * profile.bandShape[k];
        dot += c * l;
        currentSquares += c * c;
        learnedSquares += l * l;
        learnedSum += profile.bandShape[k];
    }

    if (learnedSum < minimumShapeSum)
        return 0.0;
    return std::clamp (dot / std::sqrt (std::max (1.0e-20, currentSquares * learnedSquares)), 0.0, 1.0);
}

double bleedProbability (const RemoteHit& hit, const BleedSampleInputs& in, double similarity) noexcept
{
    const auto& p = *hit.profile;
    const double conf = hit.confidence;

    double d = similarity;
    // A similarity of at least 0.3 is scaled by how close the hit's age lies to the learned delay.
    // With the delay learned, an age 48 samples off keeps 0.7 + 0.3 * 0.5 = 0.85 of it.
    if (d >= arrivalWeightingFloor)
    {
        const double tolerance = p.delayLearned ? 96.0 : 240.0;
        d *= 0.7 + 0.3 * std::clamp (1.0 - std::abs (hit.age - p.meanDelay) / tolerance, 0.0, 1.0);
    }

    double v = 0.0;
    if (p.ratioCount > 9 && conf >= 0.005)
    {
        // z counts deviations between the level per unit of confidence and the learned ratio; v
        // stays 1 up to z = 1 and reaches 0 at z = 3.
        const double z = std::abs (in.env / conf - p.ratioMean) / p.ratioDeviation;
        v = std::clamp (1.0 - 0.5 * (z - 1.0), 0.0, 1.0);
    }

    const bool levelFits = v > 0.5;
    const bool shapeFits = d > (hit.group == tomGroup ? 0.5 : 0.55);
    const double quietShare = hit.group == kickGroup ? 0.35 : (hit.group == snareGroup ? 0.4 : 0.5);

    // The evidence adds up to at most 0.9. In the arrival window with a fitting level it is raised
    // to at least 0.7, or to 0.9 when the shape also fits.
    double s = 0.0;
    s += hit.inArrivalWindow ? 0.25 : 0.0;
    s += levelFits ? 0.25 : 0.0;
    s += shapeFits ? 0.2 : 0.0;
    s += in.env / (conf + 0.001) < quietShare ? 0.15 : 0.0;
    s += in.rawMatch < 0.8 ? 0.05 : 0.0;
    if (hit.inArrivalWindow && levelFits)
        s = std::max (s, shapeFits ? 0.9 : 0.7);

    const bool ownHit = p.ratioCount >= 10 && in.env > ownHitRatio * conf * p.ratioMean;
    // The result is 0 in three cases: the level stands 1.5 times over the expected bleed, the
    // evidence is 0.45 or less, or the raw match reaches 0.95.
    if (ownHit || s <= 0.45 || in.rawMatch >= 0.95)
        return 0.0;

    const double scale = hit.group == kickGroup ? 0.85 : 0.8;
    // A hit that did not rise like the own drum makes its bleed the likelier explanation.
    const double doubt = hit.inArrivalWindow && in.hitConfidence < 0.5 ? 1.0 + 0.6 * (0.5 - in.hitConfidence) : 1.0;
    // A snare hit with s = 0.9 scales to 0.72. In the arrival window, a hit confidence of 0.2
    // multiplies that by 1.18 to 0.85, which stays under the 0.9 cap.
    return std::min (0.9, s * scale * doubt);
}

double remoteSuspicion (const RemoteHit& hit, double env) noexcept
{
    const auto& p = *hit.profile;
    if (! p.hasStatistics())
        return 0.0;

    const double conf = hit.confidence;
    const double band = 2.0 * p.ratioDeviation;
    const double expected = expectedLevel (hit);
    // The band is the learned ratio plus or minus two deviations, times the confidence; the lower
    // edge is at least 0.02 and the upper edge is widened by half.
    const bool inBand = env >= std::max (0.02, p.ratioMean - band) * conf && env <= 1.5 * conf * (p.ratioMean + band);

    if (! inBand || std::abs (p.ageOffset (hit.age)) > heldSuspicionBand || ! (env <= ownHitRatio * expected))
        return 0.0;

    const double progress = p.updateCount / (double) BleedProfile::learnedUpdates;
    // At 10 updates this gives 0.6 * 0.5 = 0.3, and from 20 updates on it gives 0.6.
    return progress < 0.3 ? 0.18 : 0.6 * std::min (1.0, progress);
}

bool levelFitsSourceBleed (const BleedProfile& p, double env, double g) noexcept
{
    // A source level under 0.01 fits nothing. Otherwise the level must lie between 0.3 times the
    // expected bleed and twice its value widened by 2.5 deviations.
    return p.hasStatistics() && g >= 0.01 && env >= 0.3 * p.ratioMean * g
           && env <= 2.0 * g * (p.ratioMean + 2.5 * p.ratioDeviation);
}

double duckDepthDb (int group, DrumMode mode, bool snareBottom) noexcept
{
    if (group == kickGroup)
        return snareBottom ? -18.0 : -14.0;
    if (group == snareGroup)
        return mode == DrumMode::kick ? -16.0 : -8.0;
    return -10.0;
}

double duckLimitDb (const RemoteHit& hit, const BleedSampleInputs& in, double fadePerSample) noexcept
{
    const auto& p = *hit.profile;
    if (! p.isLearned() || std::abs (p.ageOffset (hit.age)) > duckAgeBand || in.rawMatch >= 0.75)
        return 0.0;

    // Without a level ratio nothing tells the bleed from the own drum: no ducking.
    const double expected = expectedLevel (hit);
    // The negated test also rejects an expectation that is not a number. A level 1.8 times over
    // the expected bleed is taken as the own drum.
    if (! (expected > 0.0) || in.env > 1.8 * expected)
        return 0.0;

    // The depth fades from full at age 0 to nothing at 80 ms; at 40 ms a kick's -14 dB becomes -7
    // dB.
    const double fade = std::clamp (1.0 - hit.age * fadePerSample, 0.0, 1.0);
    return fade * duckDepthDb (hit.group, in.mode, in.snareBottom);
}
} // namespace hoopvane
