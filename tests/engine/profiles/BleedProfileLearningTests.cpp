/*
 * Checks how bleed profiles learn from another instance's drum hits. Each hit goes into the rig's
 * remote hit slots, then blocks run with an own level that carries bleed from a chosen age after
 * the hit, so a profile can measure delay, level ratio and band shape. The tests count updates,
 * check the smoothed values and the published list, and find the conditions under which no profile
 * is created at all.
 */
#include "ProfileRig.h"

#include <gtest/gtest.h>

using namespace hoopvane;
using namespace hoopvane::testing;

namespace
{
constexpr std::int32_t kick = 0x1001, partner = 0x2002;
constexpr int samplesBetweenHits = 6000; // past the kick window and the update spacing

/** Plays `hits` kick hits whose bleed arrives after `arrival` samples at `level`. */
void playKickHits (ProfileRig& rig, int hits, int arrival, double level = 0.18, double confidence = 0.9)
{
    for (int n = 0; n < hits; ++n)
    {
        // The hit enters at age 0, so the ages the envelope function sees in the following blocks
        // are the samples since the hit.
        rig.hit (kickGroup, kick, confidence);
        rig.run (samplesBetweenHits, bleedArrivingAt (arrival, level));
    }
}
} // namespace

TEST (BleedProfileLearning, DelayIsMeasuredAtTheBleedsArrivalAndOnlyLaterThan44Samples)
{
    struct Case
    {
        int arrival;
        bool learned;
        int delay;
    };
    // An arrival at 30 samples is never taken as a delay, so six hits leave the default; 60 and
    // 200 are stored exactly as they arrived.
    const Case cases[] {
        { 30, false, BleedProfile::defaultDelaySamples }, // too early to be acoustic: never measured, not even once it is old enough
        { 60, true, 60 },
        { 200, true, 200 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.arrival);
        ProfileRig rig ({ kick });
        playKickHits (rig, 6, c.arrival);

        const auto* p = rig.profiles.findProfile (kick);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->delayLearned, c.learned);
        EXPECT_EQ (p->delaySamples, c.delay);
    }
}

TEST (BleedProfileLearning, LearnedDelayIsTheTruncatedMeanOfFiveAndAtLeast48)
{
    struct Case
    {
        std::vector<int> ages;
        bool learned;
        int delay;
    };
    // Worked: five 40s average 40 and are raised to 48; 47, 47, 47, 47, 46 average 46.8, truncate
    // to 46 and are raised to 48; 90 and four 91s average 90.8 and truncate to 90; four ages are
    // one short of five, so the default stays.
    const Case cases[] {
        { { 40, 40, 40, 40, 40 }, true, 48 },
        { { 47, 47, 47, 47, 46 }, true, 48 },
        { { 90, 91, 91, 91, 91 }, true, 90 },
        { { 90, 90, 90, 90 }, false, BleedProfile::defaultDelaySamples },
    };

    for (const auto& c : cases)
    {
        auto p = BleedProfile::created (kick, kickGroup);
        std::int64_t event = 0;
        for (const int age : c.ages)
            p.measureDelay (age, ++event);
        EXPECT_EQ (p.delayLearned, c.learned) << c.ages[0];
        EXPECT_EQ (p.delaySamples, c.delay) << c.ages[0];
    }
}

TEST (BleedProfileLearning, BleedHitsTeachShapeLevelRatioAndDelayOneUpdateEach)
{
    ProfileRig rig ({ kick });
    constexpr double level = 0.18, confidence = 0.9;
    // The first hit creates the profile; its snapshot is folded in 4000 samples later, when the
    // next hit's snapshot has replaced it.
    playKickHits (rig, 20, 100, level, confidence);

    const auto* p = rig.profiles.findProfile (kick);
    ASSERT_NE (p, nullptr);
    // Twenty hits give only 19 updates, since the last hit's snapshot still waits for a later hit;
    // one more hit makes 20, where isLearned turns true.
    EXPECT_EQ (p->updateCount, 19);
    EXPECT_FALSE (p->isLearned());

    playKickHits (rig, 1, 100, level, confidence);
    EXPECT_EQ (p->updateCount, 20);
    EXPECT_TRUE (p->isLearned());
    EXPECT_EQ (p->sourceMode, kickGroup);
    EXPECT_TRUE (p->delayLearned);
    EXPECT_EQ (p->delaySamples, 100);
    EXPECT_EQ (p->ratioCount, 20);
    EXPECT_NEAR (p->ratioMean, level / confidence, 1.0e-9);

    // Smoothed from zero: three updates with weight 0.5, then seventeen with 0.12.
    const double reached = 1.0 - 0.125 * std::pow (0.88, 17);
    // Worked: three 0.5 updates leave a gap of 0.125 to the target, and seventeen 0.12 updates
    // shrink it by 0.88 each to about 0.0142, so about 0.986 of the target is reached.
    EXPECT_NEAR (p->meanLevel, level * reached, 1.0e-9);
    EXPECT_NEAR (p->meanDelay, 100.0 * reached, 1.0e-9);

    const auto shape = shapeOf (kickBleedEnergy());
    double total = 0.0;
    for (size_t k = 0; k < shape.size(); ++k)
    {
        EXPECT_NEAR (p->bandShape[k], shape[k] * reached, 1.0e-9) << k;
        total += shape[k];
    }
    // Shares are sums of shape amplitudes, not energies: bands 0 to 2 for low and 6 to 9 for high,
    // over the sum of all ten.
    EXPECT_NEAR (p->lowShare, (shape[0] + shape[1] + shape[2]) / total, 1.0e-3);
    EXPECT_NEAR (p->highShare, (shape[6] + shape[7] + shape[8] + shape[9]) / total, 1.0e-3);

    rig.profiles.publishList();
    ProfileListEntry list[BleedProfiles::capacity];
    ASSERT_EQ (rig.profiles.readList (list), 1);
    EXPECT_EQ (list[0].sourceHash, kick);
    EXPECT_EQ (list[0].updateCount, 20);
    EXPECT_TRUE (list[0].learned);
}

TEST (BleedProfileLearning, NothingIsLearnedUnlessThisDrumIsQuietAndTheSourceHitIsConfident)
{
    struct Case
    {
        const char* what;
        std::function<void (ProfileRig&)> arrange;
        int group = kickGroup;
        std::int32_t source = kick;
        double confidence = 0.9;
    };
    const Case cases[] {
        { "instance has not learned", [] (ProfileRig& r) { r.inputs.learned = false; } },
        { "own hit still ringing", [] (ProfileRig& r)
          {
              r.inputs.samplesSinceOwnHitStart = 1000;
              r.inputs.levelAtOwnHitStart = 0.5; // bleed at 0.18 is not below 0.15 of it
          } },
        { "kick hit not confident", [] (ProfileRig&) {}, kickGroup, kick, 0.8 },
        { "tom hit not confident", [] (ProfileRig&) {}, tomGroup, kick, 0.75 },
        { "source locked to this instance", [] (ProfileRig& r) { r.peers.lockedPartners[r.peers.numLockedPartners++] = partner; }, kickGroup, partner },
    };

    for (const auto& c : cases)
    {
        ProfileRig rig ({ kick, partner });
        c.arrange (rig);
        // Three hits would create a profile if the condition allowed it, so a null profile shows
        // nothing was taken.
        for (int n = 0; n < 3; ++n)
        {
            rig.hit (c.group, c.source, c.confidence);
            rig.run (samplesBetweenHits, bleedArrivingAt (100, 0.18));
        }
        EXPECT_EQ (rig.profiles.findProfile (c.source), nullptr) << c.what;
    }
}

TEST (BleedProfileLearning, AnOwnHitThatHasDecayedEnoughLetsBleedBeLearned)
{
    ProfileRig rig ({ kick });
    rig.inputs.samplesSinceOwnHitStart = 1000;
    rig.inputs.levelAtOwnHitStart = 2.0; // 0.18 is below 0.15 of it
    // Worked: 0.15 of the 2.0 start level is 0.3, above the 0.18 bleed, so one hit already creates
    // the profile.
    playKickHits (rig, 1, 100);
    EXPECT_NE (rig.profiles.findProfile (kick), nullptr);
}
