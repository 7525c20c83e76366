#include "engine/exchange/HighBandHistory.h"

#include <gtest/gtest.h>

using hoopvane::HighBandHistory;

namespace
{
/** Slot 3 hears silence with one loud sample at `spikeAt`, up to and including `upTo`. */
HighBandHistory& historyWithSpike (std::int64_t spikeAt, std::int64_t upTo)
{
    auto& h = HighBandHistory::get();
    h.resetForTests();
    for (std::int64_t clock = 0; clock <= upTo; ++clock)
        h.write (3, clock, clock == spikeAt ? 1.0f : 0.01f);
    return h;
}
} // namespace

TEST (HighBandHistory, ReportsThePeakOfAWindowTheOwnerHasPassed)
{
    auto& h = historyWithSpike (1005, 2047);
    EXPECT_EQ (h.peak (3, 1000, 1010), 1.0f);
    EXPECT_EQ (h.peak (3, 1010, 1100), 0.01f) << "the spike's step lies before the window";
    EXPECT_EQ (h.peak (4, 1000, 1010), std::nullopt) << "another slot has not been written";
}

TEST (HighBandHistory, WaitsForAWriterThatHasNotReachedTheWindow)
{
    // A step counts once all of its samples are written: 2040 ... 2047 is the last complete one.
    auto& h = historyWithSpike (1005, 2043);
    EXPECT_EQ (h.peak (3, 2000, 2039), 0.01f);
    EXPECT_EQ (h.peak (3, 2000, 2044), std::nullopt);
    for (std::int64_t clock = 2044; clock < 2048; ++clock)
        h.write (3, clock, 0.5f);
    EXPECT_EQ (h.peak (3, 2000, 2047), 0.5f);
}

TEST (HighBandHistory, ForgetsWhatTheRingHasWrittenOver)
{
    auto& h = historyWithSpike (100, HighBandHistory::spanSamples + 2047);
    EXPECT_EQ (h.peak (3, 96, 104), std::nullopt);
    EXPECT_NE (h.peak (3, 2100, 2200), std::nullopt);
    EXPECT_EQ (h.peak (-1, 2100, 2200), std::nullopt);
    EXPECT_EQ (h.peak (3, 2200, 2100), std::nullopt);
}
