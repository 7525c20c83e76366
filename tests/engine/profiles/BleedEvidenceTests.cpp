#include "ProfileRig.h"
#include "engine/dsp/Units.h"

#include <gtest/gtest.h>

using namespace hoopvane;
using namespace hoopvane::testing;

namespace
{
constexpr std::int32_t kick = 0x1001;
constexpr std::int32_t otherKickMic = -5; // above kick as an unsigned number
constexpr double confidence = 0.9;
constexpr double bleedLevel = confidence * 0.2; // where the learned ratio expects it

/** A snare instance that knows the kick's bleed, hearing a kick hit whose bleed is arriving. */
struct KnownKickBleed : ProfileRig
{
    explicit KnownKickBleed (int updates, std::vector<std::int32_t> peerHashes = { kick })
        : ProfileRig (peerHashes)
    {
        install ({ kick, "Kick In" }, learnedKickBleed (updates));
        inputs.rawMatch = 0.5;
    }

    BleedEvidence hearHitFrom (std::int32_t source, double env, int age = 100, int numSamples = 64)
    {
        hit (kickGroup, source, confidence, age);
        return runBlock (numSamples, [=] (int) { return env; });
    }
};
} // namespace

TEST (BleedEvidence, OnlyALearnedProfileDucksAndEqualises)
{
    struct Case
    {
        int updates;
        DrumMode mode;
        bool ducks, equalises;
    };
    const Case cases[] {
        { 19, DrumMode::snare, false, false },
        { 20, DrumMode::snare, true, true },
        { 20, DrumMode::kick, true, false }, // a kick does not equalise the kick group
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.updates);
        KnownKickBleed rig (c.updates);
        rig.inputs.mode = c.mode;
        const auto e = rig.hearHitFrom (kick, bleedLevel);

        if (c.ducks)
            EXPECT_LT (e.duckGain, dbToGain (-12.0));
        else
            EXPECT_EQ (e.duckGain, 1.0);

        if (c.equalises)
        {
            const auto* p = rig.profiles.findProfile (kick);
            EXPECT_DOUBLE_EQ (e.eqLowDb, -6.0 * p->lowShare);
            EXPECT_DOUBLE_EQ (e.eqHighDb, -6.0 * p->highShare);
            EXPECT_LT (e.eqLowDb, e.eqHighDb); // the kick's bleed is low: cut low most
        }
        else
        {
            EXPECT_EQ (e.eqLowDb, 0.0);
            EXPECT_EQ (e.eqMidDb, 0.0);
            EXPECT_EQ (e.eqHighDb, 0.0);
        }
    }
}

TEST (BleedEvidence, OwnLevelFarAboveTheBleedsIsTheOwnHit)
{
    struct Case
    {
        double levelOverExpected;
        bool bleed;
    };
    const Case cases[] { { 1.0, true }, { 1.4, true }, { 2.0, false } };

    for (const auto& c : cases)
    {
        KnownKickBleed rig (20);
        const auto e = rig.hearHitFrom (kick, c.levelOverExpected * bleedLevel);
        if (c.bleed)
            EXPECT_GT (e.probability, 0.4) << c.levelOverExpected;
        else
            EXPECT_EQ (e.probability, 0.0) << c.levelOverExpected;
    }
}

TEST (BleedEvidence, MatchingBleedIsLikelyAndTheDuckFadesBackAfterTheHit)
{
    KnownKickBleed rig (20);
    const auto during = rig.hearHitFrom (kick, bleedLevel);
    EXPECT_GE (during.probability, 0.7);

    // The match of the own drum is no bleed, however the kick is playing.
    rig.inputs.rawMatch = 0.97;
    EXPECT_EQ (rig.runBlock (16, [] (int) { return bleedLevel; }).probability, 0.0);

    rig.inputs.rawMatch = 0.5;
    rig.run (5000, [] (int) { return 0.0; }); // the kick slot expires, the limit comes back
    EXPECT_EQ (rig.runBlock (256, [] (int) { return 0.0; }).duckGain, 1.0);
}

// Bleed reaches this microphone after the hit that makes it: a sound that began here before the
// kick was hit (a ghost note just ahead of it) is not ducked as the kick's bleed. The other
// evidence stays, for the expander to weigh.
TEST (BleedEvidence, ASoundThatBeganBeforeTheHitIsNotDuckedAsItsBleed)
{
    struct Case
    {
        const char* what;
        int soundStartAge; ///< the kick's hit is 100 to 164 samples old during the block
        bool ducks;
    };
    const Case cases[] {
        { "no sound began", -1, true },
        { "the sound began after the hit", 50, true },
        { "the sound began before the hit", 400, false },
    };

    for (const auto& c : cases)
    {
        KnownKickBleed rig (20);
        rig.inputs.soundStartAge = c.soundStartAge;
        const auto e = rig.hearHitFrom (kick, bleedLevel);
        EXPECT_EQ (e.duckGain < 1.0, c.ducks) << c.what;
        EXPECT_GE (e.probability, 0.7) << c.what;
    }
}

TEST (BleedEvidence, ALockedPairSharesTheLowerHashsProfileAndThisInstancesPartnerIsNoBleed)
{
    struct Case
    {
        const char* what;
        std::int32_t source;
        bool pairLocked;
        std::int32_t lockedToThisInstance;
        bool bleed;
    };
    const Case cases[] {
        { "the profile's own source", kick, false, 0, true },
        { "other microphone, not locked", otherKickMic, false, 0, false },
        { "other microphone of the locked pair", otherKickMic, true, 0, true },
        { "source locked to this instance", kick, false, kick, false },
        { "pair partner locked to this instance", otherKickMic, true, kick, false },
    };

    for (const auto& c : cases)
    {
        KnownKickBleed rig (20, { kick, otherKickMic });
        if (c.pairLocked)
            rig.peers.lockedPairs[rig.peers.numLockedPairs++] = PairKey::of (kick, otherKickMic);
        if (c.lockedToThisInstance != 0)
            rig.peers.lockedPartners[rig.peers.numLockedPartners++] = c.lockedToThisInstance;

        const auto e = rig.hearHitFrom (c.source, bleedLevel);
        EXPECT_EQ (e.probability > 0.0, c.bleed) << c.what;
        EXPECT_EQ (e.duckGain < 1.0, c.bleed) << c.what;
    }
}

TEST (BleedEvidence, SuspicionHoldsFor480SamplesAfterTheLevelLeavesTheBleedBand)
{
    KnownKickBleed rig (10);
    rig.hit (kickGroup, kick, confidence, 100);

    auto step = [&] (int index, double env)
    {
        rig.inputs.index = index;
        rig.inputs.env = env;
        return rig.profiles.process (rig.inputs, rig.slots, rig.peers).suspicion;
    };

    EXPECT_DOUBLE_EQ (step (0, bleedLevel), 0.6 * 10 / 20.0);
    for (int i = 1; i <= SuspicionHold::holdSamples - 1; ++i)
        ASSERT_GT (step (i, 0.01), 0.0) << i;
    EXPECT_EQ (step (SuspicionHold::holdSamples, 0.01), 0.0);
}

TEST (BleedEvidence, ConsistencyFlagNeedsAClosedGateLinkAndALevelFittingThePublishedSourceLevel)
{
    auto& table = InstanceSlotTable::get();
    table.resetForTests();
    const int kickSlot = table.acquire (kick);
    ASSERT_NE (kickSlot, InstanceSlotTable::noSlot);

    struct Case
    {
        double env, sourceLevel;
        bool closed, link;
        bool consistent;
    };
    const Case cases[] {
        { 0.1, 0.5, true, true, true },
        { 0.1, 0.5, false, true, false },
        { 0.1, 0.5, true, false, false },
        { 0.4, 0.5, true, true, false }, // above twice the bleed's upper bound
        { 0.02, 0.5, true, true, false }, // below 0.3 of the expected bleed
        { 0.001, 0.005, true, true, false }, // the source is silent
    };

    for (const auto& c : cases)
    {
        KnownKickBleed rig (10);
        table.writeEnvelope (kickSlot, (float) c.sourceLevel, 0);
        rig.inputs.expanderClosedOrRejecting = c.closed;
        rig.inputs.linkOn = c.link;
        EXPECT_EQ (rig.hearHitFrom (kick, c.env, 100, 1).consistent, c.consistent) << c.env << ' ' << c.closed << c.link;
    }
    table.resetForTests();
}
