#include "engine/exchange/HighBandHistory.h"
#include "engine/ghost/QuietNoteConfirmation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

using namespace hoopvane;

namespace
{
constexpr double rate = 48000.0;
constexpr int ms = 48;
constexpr int bottomSlot = 5;
constexpr double threshold = 0.1;

/** A snare top weighing sounds against its bottom's history. Each sound starts on the top at
    its clock with a high-band energy of 1e-4 for 10 ms and the given key; the bottom hears it
    `bottomDb` louder or quieter, published `bottomLateMs` after the top's sample (a bottom whose
    block runs later in the cycle). */
struct SnarePair
{
    SnarePair()
    {
        history.resetForTests();
        confirmation.prepare (rate);
    }

    struct Sound
    {
        double keyOverThresholdDb = -6.0;
        double bottomDb = 0.0;
        std::optional<std::int64_t> otherDrumHitAt {}; ///< relative to the sound's start, in samples
        double bottomLateMs = 0.0;
        bool bottomWrites = true;
        double hiHatBeforeMs = 0.0; ///< a hi-hat tick, 13 dB under the threshold, sounds this long first
    };

    /** Plays the sound from `clock` for 50 ms; true when it was confirmed as the snare's own. */
    bool play (const Sound& s)
    {
        const auto late = (std::int64_t) (s.bottomLateMs * ms);
        const auto tick = (int) (s.hiHatBeforeMs * ms);
        const auto start = clock + tick;
        const float topEnergy = 1.0e-4f;
        const auto energyOnBottom = [topEnergy] (double db)
        { return (float) (topEnergy * std::pow (10.0, db / 10.0)); };
        const auto keyFor = [] (double db)
        { return threshold * std::pow (10.0, db / 20.0); };
        // What sounds at sample i of the run: the tick, the sound (10 ms), then nothing.
        const auto bottomAt = [&] (int i)
        { return i < 0 ? 1.0e-9f : i < tick         ? energyOnBottom (-7.0)
                               : i < tick + 10 * ms ? energyOnBottom (s.bottomDb)
                                                    : 1.0e-9f; };
        const auto keyAt = [&] (int i)
        { return i < tick ? keyFor (-13.0) : i < tick + 10 * ms ? keyFor (s.keyOverThresholdDb)
                                                                : 0.0; };
        bool confirmed = false;
        for (int i = 0; i < tick + 50 * ms; ++i, ++clock)
        {
            if (s.bottomWrites && clock - late >= 0)
                history.write (bottomSlot, clock - late, bottomAt (i - (int) late));

            QuietNoteConfirmation::Inputs in;
            in.clock = clock;
            in.ownHighBand = i < tick + 10 * ms ? topEnergy : 1.0e-9f;
            in.key = keyAt (i);
            in.thresholdLin = threshold;
            in.bottomSlot = bottomSlot;
            if (s.otherDrumHitAt.has_value())
                in.otherDrumHitClock = start + *s.otherDrumHitAt;
            confirmed = confirmation.process (in, history) || confirmed;
        }
        // The bottom catches up before the next sound.
        for (auto c = clock - late; s.bottomWrites && c < clock; ++c)
            history.write (bottomSlot, c, 1.0e-9f);
        return confirmed;
    }

    void learnLoudHits (int count, double bottomDb = 0.0)
    {
        for (int i = 0; i < count; ++i)
            play ({ .keyOverThresholdDb = 10.0, .bottomDb = bottomDb });
    }

    HighBandHistory& history = HighBandHistory::get();
    QuietNoteConfirmation confirmation;
    std::int64_t clock = 1000;
};

struct QuietNoteCase
{
    const char* name;
    int loudHitsLearned;
    SnarePair::Sound sound;
    bool confirmed;
};

class QuietNotes : public ::testing::TestWithParam<QuietNoteCase>
{
};
} // namespace

TEST_P (QuietNotes, AreConfirmedByTheBottomOnlyWhenItHearsThemAsTheSnare)
{
    const auto& c = GetParam();
    SnarePair pair;
    pair.learnLoudHits (c.loudHitsLearned, -1.0);
    EXPECT_EQ (pair.play (c.sound), c.confirmed) << c.name;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P (
    Cases, QuietNotes,
    ::testing::Values (
        QuietNoteCase { "a ghost note 6 dB under the threshold, as loud on the bottom as the snare's hits", 3, { .keyOverThresholdDb = -6.0, .bottomDb = -1.5 }, true },
        QuietNoteCase { "the same note while the bottom's block runs 5 ms behind", 3, { .keyOverThresholdDb = -6.0, .bottomDb = -1.5, .bottomLateMs = 5.0 }, true },
        QuietNoteCase { "the bottom's block 15 ms behind: too late to open for the note", 3, { .keyOverThresholdDb = -6.0, .bottomDb = -1.5, .bottomLateMs = 15.0 }, false },
        QuietNoteCase { "hi-hat bleed: 6 dB quieter on the shaded bottom", 3, { .keyOverThresholdDb = -6.0, .bottomDb = -7.0 }, false },
        QuietNoteCase { "only two of the snare's own hits heard so far", 2, { .keyOverThresholdDb = -6.0, .bottomDb = -1.0 }, false },
        QuietNoteCase { "a sound 2 ms after a reported kick hit", 3, { .keyOverThresholdDb = -6.0, .bottomDb = -1.0, .otherDrumHitAt = -2 * ms }, false },
        QuietNoteCase { "a sound that began 3 ms before a reported kick hit", 3, { .keyOverThresholdDb = -6.0, .bottomDb = -1.0, .otherDrumHitAt = 3 * ms }, true },
        QuietNoteCase { "a sound 20 dB under the threshold", 3, { .keyOverThresholdDb = -20.0, .bottomDb = -1.0 }, false },
        QuietNoteCase { "a sound over the threshold needs no confirmation", 3, { .keyOverThresholdDb = 3.0, .bottomDb = -1.0 }, false },
        QuietNoteCase { "a bottom that publishes nothing", 3, { .keyOverThresholdDb = -6.0, .bottomDb = -1.0, .bottomWrites = false }, false },
        QuietNoteCase { "a ghost note 5 ms after a hi-hat tick, weighed for itself", 3, { .keyOverThresholdDb = -1.0, .bottomDb = -1.0, .hiHatBeforeMs = 5.0 }, true },
        QuietNoteCase { "a hi-hat tick alone", 3, { .keyOverThresholdDb = -13.0, .bottomDb = -7.0 }, false }),
    [] (const auto& testCase) { return "case" + std::to_string (testCase.index); });
// clang-format on

TEST (QuietNotes, ASoundTheBottomNeverPublishedDoesNotHoldUpTheNext)
{
    SnarePair pair;
    pair.learnLoudHits (3);
    EXPECT_FALSE (pair.play ({ .bottomWrites = false }));
    EXPECT_TRUE (pair.play ({ .keyOverThresholdDb = -6.0, .bottomDb = 0.0 }));
}

TEST (QuietNotes, TheRatioIsLearnedFromTheSnaresOwnHits)
{
    // Hits 10 dB quieter on this bottom than on the top: its ghost notes are too.
    SnarePair pair;
    pair.learnLoudHits (3, -10.0);
    EXPECT_NEAR (pair.confirmation.getLearnedRatioDb(), -10.0, 0.1);
    EXPECT_TRUE (pair.play ({ .keyOverThresholdDb = -6.0, .bottomDb = -11.0 }));
    EXPECT_FALSE (pair.play ({ .keyOverThresholdDb = -6.0, .bottomDb = -16.0 }));
}
