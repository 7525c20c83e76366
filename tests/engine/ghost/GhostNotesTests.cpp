#include "../exchange/SharedExchangeReset.h"
#include "engine/ghost/GhostNotes.h"
#include "engine/ghost/GhostTrigger.h"
#include "engine/ghost/TopPartnerGate.h"

#include <gtest/gtest.h>

using namespace hoopvane;

namespace
{
constexpr double rate = 48000.0;
constexpr int ms = 48;

/** A ghost-note stage fed sample by sample: the bottom claims at `triggerAt`, and the top's
    expander is closed from `closedFrom` on. Records when it opened and how long it was capped. */
struct GhostRun
{
    int openedAt = -1;
    int cappedSamples = 0;
    double cap = 1.0;
};

GhostRun runGhost (bool bottomPartner, int triggerAt, int closedFrom, double keyOverThreshold = 0.3)
{
    GhostNotes ghost;
    ghost.prepare (rate);
    GhostRun run;
    bool opened = false;

    for (int i = 0; i < 400 * ms; ++i)
    {
        GhostNotes::Inputs in;
        in.allowed = true;
        in.ghostModeOn = true;
        in.bottomPartner = bottomPartner;
        in.trigger = i == triggerAt;
        in.expanderClosed = i >= closedFrom && ! opened;
        in.key = keyOverThreshold * 0.1;
        in.thresholdLin = 0.1;
        in.match = 0.9;

        const auto c = ghost.control (in);
        if (c.openNow && run.openedAt < 0)
        {
            run.openedAt = i;
            opened = true;
        }
        if (c.gainCap < 1.0)
        {
            ++run.cappedSamples;
            run.cap = c.gainCap;
        }
    }
    return run;
}
} // namespace

TEST (GhostNotes, WithoutALockedBottomATopNeverOpensForGhostNotes)
{
    const auto run = runGhost (false, 10 * ms, 0);
    EXPECT_EQ (run.openedAt, -1);
    EXPECT_EQ (run.cappedSamples, 0);
}

TEST (GhostNotes, OpensOnlyInsideTheThirtyMillisecondWindow)
{
    struct Case
    {
        int closedFromMs;
        bool opens;
    };
    for (const auto c : { Case { 0, true }, Case { 25, true }, Case { 29, true }, Case { 31, false }, Case { 100, false } })
    {
        const auto run = runGhost (true, 10 * ms, 10 * ms + c.closedFromMs * ms);
        EXPECT_EQ (run.openedAt >= 0, c.opens) << "expander closed from " << c.closedFromMs << " ms after the claim";
    }
}

TEST (GhostNotes, HoldsAtMostTwoHundredMillisecondsCappedAtItsLevel)
{
    const auto quiet = runGhost (true, 10 * ms, 0, 0.3);
    ASSERT_EQ (quiet.openedAt, 10 * ms);
    EXPECT_LE (quiet.cappedSamples, 200 * ms);
    EXPECT_GE (quiet.cappedSamples, 190 * ms);
    EXPECT_DOUBLE_EQ (quiet.cap, 0.3) << "the level is the key against the threshold";

    // Louder than half the threshold once settled: a real hit, not a ghost.
    const auto loud = runGhost (true, 10 * ms, 0, 0.6);
    EXPECT_EQ (loud.cappedSamples, 0);
}

TEST (GhostNotes, BodyBlendAndLiftOnlyWhileAGhostSounds)
{
    GhostNotes ghost;
    ghost.prepare (rate);
    double left = 0.5, right = 0.5;
    ghost.apply (left, right, 0.2, 1.0, 0.3, 0.3);
    EXPECT_DOUBLE_EQ (left, 0.5) << "nothing changes without a ghost";
}

//==============================================================================
TEST (GhostTrigger, FiresWhenTheLockedBottomClaimsAndResyncsOnANewOwner)
{
    resetSharedExchange();
    auto& table = InstanceSlotTable::get();
    PeerSet peers;
    peers.lockedPartners[peers.numLockedPartners++] = 77;

    const int slot = table.acquire (77);
    table.writeGateClosed (slot, 1, true, 0);

    GhostTrigger trigger;
    auto r = trigger.read (peers, table);
    EXPECT_TRUE (r.bottomPartner);
    EXPECT_FALSE (r.trigger) << "the first sight only synchronises";

    table.writeClaim (slot, 0.2f, 100, 100);
    EXPECT_TRUE (trigger.read (peers, table).trigger);
    EXPECT_FALSE (trigger.read (peers, table).trigger);

    // The bottom goes away and another locked bottom takes the slot with its own counter.
    table.release (slot, 77);
    peers.lockedPartners[peers.numLockedPartners++] = 88;
    const int other = table.acquire (88);
    table.writeClaim (other, 0.2f, 200, 200);
    table.writeGateClosed (other, 1, true, 200);
    r = trigger.read (peers, table);
    EXPECT_TRUE (r.bottomPartner);
    EXPECT_FALSE (r.trigger);
    resetSharedExchange();
}

//==============================================================================
namespace
{
constexpr std::int32_t topHash = 77;

/** A snare bottom's view of the shared slot table, with the top's instance (hash 77) in a slot
    and, unless told otherwise, locked to the bottom. The table is emptied before and after. */
struct TopRig
{
    explicit TopRig (bool locked = true)
    {
        resetSharedExchange();
        if (locked)
            peers.lockedPartners[peers.numLockedPartners++] = topHash;
        gate.prepare (rate);
    }

    ~TopRig() { resetSharedExchange(); }

    /** The top's gate opens at `openedAt` and, when `closedAt` is not negative, closes then. */
    void topGate (int slot, int mode, bool publishesAsBottom, std::int64_t openedAt, std::int64_t closedAt = -1)
    {
        table.writeGateOpened (slot, mode, publishesAsBottom, 1.0f, 0.3f, openedAt);
        if (closedAt >= 0)
            table.writeGateClosed (slot, mode, publishesAsBottom, closedAt);
    }

    bool isOpen (std::int64_t now) { return gate.isOpen (peers, table, now); }

    InstanceSlotTable& table = InstanceSlotTable::get();
    PeerSet peers;
    TopPartnerGate gate;
};
} // namespace

struct TopGateCase
{
    const char* name;
    bool locked;
    int mode; ///< 1 snare
    bool publishesAsBottom;
    bool gateOpen;
    bool expected;
};

class TopPartnerGateReading : public ::testing::TestWithParam<TopGateCase>
{
};

// A snare bottom follows only the snare top locked to it.
TEST_P (TopPartnerGateReading, SeesTheGateOfTheLockedSnareTopOnly)
{
    const auto& c = GetParam();
    TopRig rig (c.locked);
    rig.table.acquire (55); // an unrelated instance in the first slot
    rig.topGate (rig.table.acquire (topHash), c.mode, c.publishesAsBottom, 0, c.gateOpen ? -1 : 0);

    const auto later = (std::int64_t) (100 * ms); // past the follow time of an opening at 0
    EXPECT_EQ (rig.isOpen (later), c.expected) << c.name;
    EXPECT_EQ (rig.isOpen (later), c.expected) << c.name << ", read again from its slot";
}

INSTANTIATE_TEST_SUITE_P (Table,
                          TopPartnerGateReading,
                          ::testing::Values (TopGateCase { "locked top, open", true, 1, false, true, true },
                                             TopGateCase { "locked top, closed", true, 1, false, false, false },
                                             TopGateCase { "locked partner is a bottom", true, 1, true, true, false },
                                             TopGateCase { "locked partner is a kick", true, 0, false, true, false },
                                             TopGateCase { "open top not locked to it", false, 1, false, true, false }));

struct TopTimingCase
{
    const char* name;
    int openedAtMs, closedAtMs; ///< -1: not closed
    int readAtMs;
    bool expected;
};

class TopPartnerGateTiming : public ::testing::TestWithParam<TopTimingCase>
{
};

// The top's block may have run before or after the bottom's, and an opening may begin and end
// inside one of its blocks: the time stamp, not the flag a block ended with, places it.
TEST_P (TopPartnerGateTiming, FollowsTheTopsOpeningFromItsTimeStamp)
{
    const auto& c = GetParam();
    TopRig rig;
    const auto at = [] (int milliseconds)
    { return (std::int64_t) (1000 + milliseconds * ms); };
    rig.topGate (rig.table.acquire (topHash), 1, false, at (c.openedAtMs), c.closedAtMs >= 0 ? at (c.closedAtMs) : -1);
    EXPECT_EQ (rig.isOpen (at (c.readAtMs)), c.expected) << c.name;
}

INSTANTIATE_TEST_SUITE_P (Table,
                          TopPartnerGateTiming,
                          ::testing::Values (TopTimingCase { "opens later in the block", 5, -1, 2, false },
                                             TopTimingCase { "open since", 5, -1, 6, true },
                                             TopTimingCase { "open long since", 5, -1, 500, true },
                                             TopTimingCase { "opened and closed within a block", 5, 8, 6, true },
                                             TopTimingCase { "closed a while ago", 5, 8, 60, false }));

TEST (TopPartnerGateReading, ForgetsATopThatLeavesItsSlot)
{
    TopRig rig;
    const int slot = rig.table.acquire (topHash);
    rig.topGate (slot, 1, false, 0);
    ASSERT_TRUE (rig.isOpen (10));

    rig.table.release (slot, topHash);
    const int taken = rig.table.acquire (99); // another instance takes the slot
    ASSERT_EQ (taken, slot);
    rig.topGate (taken, 1, false, 20);
    EXPECT_FALSE (rig.isOpen (30));

    rig.table.release (taken, 99);
    EXPECT_EQ (rig.table.acquire (topHash), slot);
    EXPECT_FALSE (rig.isOpen (40)) << "the top came back and has not opened since";
}
