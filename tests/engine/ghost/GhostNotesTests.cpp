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
    resetSharedExchange();
    auto& table = InstanceSlotTable::get();
    table.acquire (55); // an unrelated instance in the first slot
    const int slot = table.acquire (77);
    if (c.gateOpen)
        table.writeGateOpened (slot, c.mode, c.publishesAsBottom, 1.0f, 0.3f, 0);
    else
        table.writeGateClosed (slot, c.mode, c.publishesAsBottom, 0);

    PeerSet peers;
    if (c.locked)
        peers.lockedPartners[peers.numLockedPartners++] = 77;

    TopPartnerGate gate;
    EXPECT_EQ (gate.isOpen (peers, table), c.expected) << c.name;
    EXPECT_EQ (gate.isOpen (peers, table), c.expected) << c.name << ", read again from its slot";
    resetSharedExchange();
}

INSTANTIATE_TEST_SUITE_P (Table,
                          TopPartnerGateReading,
                          ::testing::Values (TopGateCase { "locked top, open", true, 1, false, true, true },
                                             TopGateCase { "locked top, closed", true, 1, false, false, false },
                                             TopGateCase { "locked partner is a bottom", true, 1, true, true, false },
                                             TopGateCase { "locked partner is a kick", true, 0, false, true, false },
                                             TopGateCase { "open top not locked to it", false, 1, false, true, false }));

TEST (TopPartnerGateReading, FollowsTheTopWhenItClosesAndForgetsItWhenItLeaves)
{
    resetSharedExchange();
    auto& table = InstanceSlotTable::get();
    const int slot = table.acquire (77);
    table.writeGateOpened (slot, 1, false, 1.0f, 0.3f, 0);
    PeerSet peers;
    peers.lockedPartners[peers.numLockedPartners++] = 77;

    TopPartnerGate gate;
    ASSERT_TRUE (gate.isOpen (peers, table));
    table.writeGateClosed (slot, 1, false, 10);
    EXPECT_FALSE (gate.isOpen (peers, table));

    table.writeGateOpened (slot, 1, false, 1.0f, 0.3f, 20);
    table.release (slot, 77);
    const int taken = table.acquire (99); // another instance takes the slot with the flag still set
    ASSERT_EQ (taken, slot);
    EXPECT_FALSE (gate.isOpen (peers, table));
    resetSharedExchange();
}
