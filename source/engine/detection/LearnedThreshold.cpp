#include "LearnedThreshold.h"
#include "engine/dsp/Units.h"

#include <algorithm>

namespace hoopvane
{
namespace
{
    constexpr double defaultSens = 0.85;
    constexpr double thresholdDbPerSens = 46.0;
    constexpr double lowestThresholdDb = -60.0, highestThresholdDb = -6.0;

    /** The key of a sound that matches the fingerprint is (0.75 + 0.55) times its level. */
    constexpr double matchingKeyGainDb = 2.28;

    struct Margins
    {
        double thresholdDb; ///< threshold under the quietest learned hit's key
        double confirmDb; ///< confirming level under the quietest learned hit's level
    };

    /** A tom's stick attack reaches its level at once. A kick climbs through its first low
        cycle, and its gate has to open while that cycle is still rising. */
    Margins marginsFor (DrumMode mode) noexcept
    {
        return mode == DrumMode::kick ? Margins { 20.0, 16.0 } : Margins { 8.0, 6.0 };
    }

    /** A snare's normal hits, against the bleed of a kick or tom played with them; its ghost
        notes lie well under this and keep their own way through. */
    constexpr double snareOwnHitMarginDb = 6.0;
} // namespace

ThresholdPlacement placeThreshold (double sensThresholdDb, double sens, const LearnedStatistics& learned, DrumMode mode) noexcept
{
    if (learned.quietestPeakLevel <= 0.0)
        return { sensThresholdDb, 0.0, 0.0 };

    const double quietestDb = gainToDb (learned.quietestPeakLevel) + (sens - defaultSens) * thresholdDbPerSens;
    if (mode == DrumMode::snare)
        return { sensThresholdDb, 0.0, dbToGain (quietestDb - snareOwnHitMarginDb) };

    const auto margins = marginsFor (mode);
    const double thresholdDb = std::clamp (quietestDb + matchingKeyGainDb - margins.thresholdDb, lowestThresholdDb, highestThresholdDb);
    const double confirmLevel = dbToGain (quietestDb - margins.confirmDb);
    return { thresholdDb, confirmLevel, confirmLevel };
}
} // namespace hoopvane
