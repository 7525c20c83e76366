#pragma once

#include "engine/detection/LearnedStatistics.h"

namespace hoopvane
{
/** Every field of LearnedStatistics with its saved name and the range a saved value is clamped
    to, so the saved state carries all of them: a new field is one line here. */
template <typename Statistics, typename Visit>
void forEachLearnedStatistic (Statistics& s, Visit&& visit)
{
    visit ("hfRatio", s.hfRatio, 0.1, 0.6);
    visit ("crest", s.crest, 1.5, 5.0);
    visit ("onsetLevel", s.onsetLevel, 0.01, 1.0);
    visit ("riseSlope", s.riseSlope, 10.0, 200.0);
    visit ("bandRatio", s.bandRatio, 0.1, 5.0);
    visit ("quietRatio", s.quietRatio, 0.2, 0.8);
    visit ("decayRate", s.decayRate, 0.1, 5.0);
    visit ("histogramEntries", s.histogramEntries, 0.0, 1.0e6);
    visit ("rollCounter", s.rollCounter, 0.0, 3.0);
    visit ("capturedHits", s.capturedHits, 0.0, 1.0e6);
}
} // namespace hoopvane
