#pragma once

#include "BleedTiming.h"
#include "TrackScorer.h"

#include <common/SessionFiles.h>

namespace hoopvane::tools
{
/** The scores of one rendering of a track. */
struct RenderingScore
{
    TrackScore score;
    BleedTiming bleedTiming;
};

/** A track of the session with the scores of the plug-in's rendering and of the plain gate's,
    the reference. */
struct ScoredTrack
{
    TrackRecord track;
    RenderingScore plugin, plainGate;
};

/** A dB value with one decimal and its sign ("+0.0", "-38.5"), or "n/a" when nothing was
    measured. */
juce::String formatDecibels (std::optional<double> decibels);

/** One line naming the track and its three scores, for the plot title. */
juce::String describeScore (const ScoredTrack& scored);

/** The score table: a header line and one row per track with aligned columns, each followed
    by the plain gate's row. */
juce::String formatScoreTable (const std::vector<ScoredTrack>& tracks);

/** The bleed-timing table: a line explaining it, a header line and, per track, the plug-in's
    row and the plain gate's row. */
juce::String formatBleedTimingTable (const std::vector<ScoredTrack>& tracks);
} // namespace hoopvane::tools
