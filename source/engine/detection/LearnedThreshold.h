#pragma once

#include "LearnedStatistics.h"
#include "engine/DrumMode.h"

namespace hoopvane
{
/** Where the expander's threshold sits and what confirms an opening, for one block. */
struct ThresholdPlacement
{
    double thresholdDb = 0.0;
    /** The full-band input level an opening must reach to be confirmed as the drum's own hit;
        0 leaves the judgement to the spectral rules. */
    double confirmLevel = 0.0;
    /** The full-band input level above which a sound is the drum's own hit even while a linked
        instance reports another drum; 0 = unknown. For a kick or tom it is confirmLevel. */
    double ownHitLevel = 0.0;
};

/** Places the threshold of a learned kick or tom from its learned hits: a fixed "SENS"
    threshold cannot serve a quiet and a loud drum alike, but the quietest learned hit, less a
    margin, can. "SENS" still moves it, by as much as it moves the unlearned threshold from its
    default.

    A snare keeps the "SENS" threshold and its spectral judgement: its ghost notes lie far below
    its normal hits and have no other way through than their level. Only its own-hit level is
    placed, for the openings that coincide with another drum's hit. A drum whose learned hits'
    level is unknown (a fingerprint restored from a saved project) keeps both. */
ThresholdPlacement placeThreshold (double sensThresholdDb, double sens, const LearnedStatistics& learned, DrumMode mode) noexcept;
} // namespace hoopvane
