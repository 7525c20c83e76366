#include "LinkAnalysis.h"

#include <algorithm>
#include <cmath>

namespace hoopvane
{
namespace
{
    constexpr double latestValidTimeMs = 1.0e12;
    /** Hit times this close to the newest recorded one wait for the next pass: the other
        instance records its hit of the same stroke a little later. */
    constexpr double settleMarginMs = 50.0;
    /** All times further than this before the watermark: the transport jumped back. */
    constexpr double watermarkResetMarginMs = 100.0;
    constexpr double coincidenceWindowMs = 25.0;
    constexpr double searchStartMs = 26.0;
    constexpr int maxDifferencesPerPass = 64;

    constexpr double signThresholdMs = 0.3;
    constexpr double signFlipShare = 0.2;
    constexpr int minimumDifferences = 3;
    constexpr double tooSpreadMs = 4.0, tooFarMs = 5.0;
    constexpr double fastMeanMs = 3.0, fastSpreadMs = 1.5;
    constexpr int fastLockFill = 10, lockFill = 12;
    constexpr double lockRatio = 0.8;
    constexpr int rejectFill = LinkPair::outcomeRingSize, rejectPasses = 3;
    constexpr double rejectRatio = 0.5;

    struct Differences
    {
        double ms[maxDifferencesPerPass] {};
        int size = 0;

        void add (double d) noexcept
        {
            if (size < maxDifferencesPerPass)
                ms[size++] = d;
        }
    };

    /** The time in `list` nearest to `t`, if one lies within the coincidence window. */
    const double* nearestCoincident (const HitList& list, double t) noexcept
    {
        const double* nearest = nullptr;
        double best = searchStartMs;
        for (int i = 0; i < list.size; ++i)
        {
            const double distance = std::abs (list.timesMs[i] - t);
            if (distance < best)
            {
                best = distance;
                nearest = &list.timesMs[i];
            }
        }
        return best <= coincidenceWindowMs ? nearest : nullptr;
    }

    void decide (LinkPair& pair) noexcept
    {
        const int n = pair.delayCount;
        const double mean = pair.delayMeanMs;
        const double sd = n > 1 ? std::sqrt (pair.delayM2 / (n - 1)) : 0.0;
        const bool known = n >= minimumDifferences;

        const bool tooSpread = known && sd >= tooSpreadMs;
        const bool tooFar = known && std::abs (mean) >= tooFarMs;
        // A few differences of the other sign are jitter around a small offset; a real share of
        // them means the two do not hit in a fixed order.
        const bool signFlip = std::min (pair.positiveDelays, pair.negativeDelays) > signFlipShare * n;

        const bool tight = known && std::abs (mean) < fastMeanMs && sd < fastSpreadMs && ! signFlip;
        const int requiredFill = tight ? fastLockFill : lockFill;
        const double ratio = pair.coincidenceRatio();

        if (known && pair.outcomeFill >= requiredFill && ! tooSpread && ! tooFar && ! signFlip && ratio > lockRatio)
            pair.locked = true;
        else if (pair.outcomeFill >= rejectFill && pair.analysedPasses >= rejectPasses && ratio < rejectRatio)
            pair.rejected = true;
    }

    void fold (LinkPair& pair, const Differences& differences) noexcept
    {
        for (int i = 0; i < differences.size; ++i)
        {
            const double d = differences.ms[i];
            ++pair.delayCount;
            const double newMean = pair.delayMeanMs + (d - pair.delayMeanMs) / pair.delayCount;
            pair.delayM2 += (d - newMean) * (d - pair.delayMeanMs);
            pair.delayMeanMs = newMean;

            if (d > signThresholdMs)
                ++pair.positiveDelays;
            else if (d < -signThresholdMs)
                ++pair.negativeDelays;
        }
    }
} // namespace

HitList readHitList (const HitTimeSlot& slot) noexcept
{
    HitList list;
    for (int i = 0; i < slot.count; ++i)
    {
        const double t = slot.newest (i);
        if (t >= 0.0 && t <= latestValidTimeMs)
            list.timesMs[list.size++] = t;
    }
    return list;
}

bool analysePair (LinkPair& pair, const HitList& x, const HitList& y) noexcept
{
    if (x.size == 0 || y.size == 0)
        return false;

    const double newest = std::max (x.newest(), y.newest());
    if (pair.watermarkMs - watermarkResetMarginMs > newest)
        pair.watermarkMs = 0.0;

    const double watermark = pair.watermarkMs;
    const double evaluateUpTo = newest - settleMarginMs;

    const bool iterateX = x.size <= y.size;
    const HitList& iterated = iterateX ? x : y;
    const HitList& other = iterateX ? y : x;

    Differences differences;
    int opportunities = 0;
    double newestEvaluated = watermark;

    // Oldest first, so the outcome ring holds the outcomes in the order the hits happened.
    for (int i = iterated.size - 1; i >= 0; --i)
    {
        const double t = iterated.timesMs[i];
        if (t <= watermark || t > evaluateUpTo)
            continue;

        ++opportunities;
        newestEvaluated = std::max (newestEvaluated, t);

        const double* match = nearestCoincident (other, t);
        pair.recordOutcome (match != nullptr);

        if (match != nullptr)
        {
            // The matched hit is used up too: were the other list iterated next time, it must
            // not count again.
            newestEvaluated = std::max (newestEvaluated, *match);
            differences.add (iterateX ? *match - t : t - *match);
        }
    }

    if (opportunities == 0)
        return false;

    ++pair.analysedPasses;
    const bool wasLocked = pair.locked;
    decide (pair);
    fold (pair, differences);
    pair.watermarkMs = newestEvaluated;
    return pair.locked && ! wasLocked;
}
} // namespace hoopvane
