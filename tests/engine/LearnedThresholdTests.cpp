/*
 * Checks placeThreshold against a table for several drum modes. It turns the SENS threshold in dB
 * and the learned peak statistics into a threshold, a confirm level and an own-hit level. Each
 * case gives the expected values in dB, and NaN marks a level the function must leave at zero.
 */
#include "engine/detection/LearnedThreshold.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace hoopvane;

namespace
{
// Equal to 0.85 × 46 − 60, the knob threshold for SENS 0.85.
constexpr double sensThresholdDb = -20.9; // "SENS" 0.85

LearnedStatistics withQuietestPeakDb (double db)
{
    LearnedStatistics s;
    // Converts dB to linear amplitude; for example, −6 dB gives about 0.501. The mean is set equal
    // to the quietest peak, and eight peaks are counted.
    s.quietestPeakLevel = std::pow (10.0, db / 20.0);
    s.meanPeakLevel = s.quietestPeakLevel;
    s.peakLevelCount = 8;
    return s;
}

struct PlacementCase
{
    const char* name;
    DrumMode mode;
    double quietestPeakDb; ///< 0 dB here means nothing learned about the level
    double sens;
    double expectedThresholdDb;
    double expectedConfirmDb; ///< NAN: no level judgement
    double expectedOwnHitDb; ///< NAN: unknown
};

void expectLevelDb (double level, double expectedDb, const char* name)
{
    // A NaN expectation means the level must be exactly 0.
    if (std::isnan (expectedDb))
        EXPECT_EQ (level, 0.0) << name;
    else
        EXPECT_NEAR (20.0 * std::log10 (level), expectedDb, 0.05) << name;
}
} // namespace

class ThresholdPlacementTable : public ::testing::TestWithParam<PlacementCase>
{
};

TEST_P (ThresholdPlacementTable, FollowsTheQuietestLearnedHit)
{
    const auto& c = GetParam();
    // A quietest peak of 0 dB or above stands for nothing learned, so the default statistics are
    // used.
    const auto learned = c.quietestPeakDb < 0.0 ? withQuietestPeakDb (c.quietestPeakDb) : LearnedStatistics {};
    // SENS 0.85 maps to −20.9 dB and 0.95 to −16.3 dB, which is why the SENS-moved snare expects
    // sensThresholdDb + 4.6.
    const double sensDb = c.sens * 46.0 - 60.0;
    const auto p = placeThreshold (sensDb, c.sens, learned, c.mode);

    EXPECT_NEAR (p.thresholdDb, c.expectedThresholdDb, 0.05) << c.name;
    expectLevelDb (p.confirmLevel, c.expectedConfirmDb, c.name);
    expectLevelDb (p.ownHitLevel, c.expectedOwnHitDb, c.name);
}

INSTANTIATE_TEST_SUITE_P (
    Table,
    ThresholdPlacementTable,
    ::testing::Values (PlacementCase { "loud tom", DrumMode::tom, -6.0, 0.85, -11.7, -12.0, -12.0 },
                       PlacementCase { "quiet tom", DrumMode::tom, -30.0, 0.85, -35.7, -36.0, -36.0 },
                       PlacementCase { "SENS moves a learned tom as it moves the knob's threshold", DrumMode::tom, -12.0, 0.95, -13.1, -13.4, -13.4 },
                       PlacementCase { "kick opens earlier in its rising first cycle", DrumMode::kick, -7.0, 0.85, -24.7, -23.0, -23.0 },
                       PlacementCase { "snare keeps SENS for its ghost notes, its own level for other drums' hits", DrumMode::snare, -6.0, 0.85, sensThresholdDb, NAN, -12.0 },
                       PlacementCase { "SENS moves a snare's own level too", DrumMode::snare, -6.0, 0.95, sensThresholdDb + 4.6, NAN, -7.4 },
                       PlacementCase { "nothing learned about the level", DrumMode::tom, 0.0, 0.85, sensThresholdDb, NAN, NAN },
                       PlacementCase { "never above -6 dB", DrumMode::tom, -0.1, 0.85, -6.0, -6.1, -6.1 }));
