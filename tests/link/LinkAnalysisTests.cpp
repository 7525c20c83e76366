/*
 * Tests the registry's link analysis, which compares the hit times of two instances pass by pass
 * and locks a pair whose offsets keep one sign. It also tests the claim path, where instances lock
 * by naming each other as same-source partners. The LinkAnalysis fixture registers X and Y under
 * keys 1 and 2, records hits 200 ms apart with cycling offsets for Y, and moves a pass clock on
 * 100 ms per pass, so results depend on how many hits each pass sees. Table tests reuse one
 * fixture, so each row calls startOver first.
 */
#include "RegistryTestSupport.h"

#include <vector>

using namespace hoopvane;
using namespace hoopvane::test;

namespace
{
// These are the mode numbers passed to addLinked and registerInstance.
constexpr int kick = 0, snare = 1, tom = 2;

/** Two instances X and Y, X first in key order, striking the same drum (or not) once every
    200 ms, and analysis passes 100 ms apart. */
class LinkAnalysis : public RegistryTest
{
protected:
    Instance x, y;
    double hitTimeMs = 10000.0;
    double nowMs = 0.0;
    // The counter runs across calls and passes, so offsets { 0.5, 3.5 } with one hit per pass
    // alternate from one pass to the next.
    int hitsStruck = 0;

    void addPair (int mode, std::int32_t groupX = 0, std::int32_t groupY = 0)
    {
        x = addLinked (1, mode, groupX);
        y = addLinked (2, mode, groupY);
    }

    /** Hits of X and, `offsets` (cycled over all hits struck) later, of Y. */
    void strike (int hits, const std::vector<double>& offsets)
    {
        for (int i = 0; i < hits; ++i, ++hitsStruck)
        {
            // Hits are 200 ms apart, so an offset of 100 ms falls halfway between two of X's hits.
            hitTimeMs += 200.0;
            registry.recordHitTime (x.hash, hitTimeMs);
            // Y's offset is picked by the running hit count, taken modulo the number of offsets.
            registry.recordHitTime (y.hash, hitTimeMs + offsets[(std::size_t) hitsStruck % offsets.size()]);
        }
    }

    bool pass()
    {
        // Each pass comes 100 ms after the last, which is above the 90 ms minimum that
        // PassesRunAtMostEvery90Milliseconds shows, so these passes are never skipped.
        nowMs += 100.0;
        return registry.runLinkAnalysisPass (nowMs);
    }

    /** Back to an empty registry for the next row of a table. */
    void startOver()
    {
        // The registry and the fixture's clocks are reset together, so every row starts from the
        // same hit times and from the start of its offset cycle.
        registry.resetForTests();
        hitTimeMs = 10000.0;
        nowMs = 0.0;
        hitsStruck = 0;
    }

    LinkPair pair()
    {
        const auto found = registry.findPair (x.hash, y.hash);
        // A pair the registry never created reads as a default-constructed LinkPair.
        return found.has_value() ? *found : LinkPair();
    }
};
} // namespace

TEST_F (LinkAnalysis, ASteadySmallOffsetLocksOnceEnoughOutcomesAndDifferencesAreKnown)
{
    // The newest hit waits for the next pass, and differences only count from earlier passes,
    // so one stroke per pass locks on pass 11 with 10 outcomes when the offsets are tight, on
    // pass 13 with 12 when they spread; 12 outcomes in the very first pass are not enough.
    const struct
    {
        const char* what;
        int hitsPerPass;
        std::vector<double> offsets;
        int lockPass, fillAtLock;
    } cases[] = {
        { "steady +0.5 ms", 1, { 0.5 }, 11, 10 },
        { "+0.5 and +3.5 ms in turn", 1, { 0.5, 3.5 }, 13, 12 },
        { "13 strokes per pass", 13, { 0.5 }, 2, 24 },
    };

    for (const auto& c : cases)
    {
        startOver();
        addPair (snare);
        // Every pass before lockPass must run and leave the pair unlocked; the lock may only come
        // on lockPass itself.
        for (int passNumber = 1; passNumber < c.lockPass; ++passNumber)
        {
            strike (c.hitsPerPass, c.offsets);
            ASSERT_TRUE (pass());
            ASSERT_FALSE (registry.isPairLocked (x.hash, y.hash)) << c.what << ", pass " << passNumber;
        }

        // The generation is captured before the locking pass; a lock must raise it.
        const auto linkGeneration = registry.getLinkGeneration();
        strike (c.hitsPerPass, c.offsets);
        pass();
        EXPECT_TRUE (registry.isPairLocked (x.hash, y.hash)) << c.what;
        // A lock from correlation differs from the kept lock that a claim or lockPair gives.
        EXPECT_FALSE (registry.isPairKept (x.hash, y.hash)) << "a correlation lock is not kept";
        EXPECT_EQ (pair().outcomeFill, c.fillAtLock) << c.what;
        EXPECT_GT (registry.getLinkGeneration(), linkGeneration);
        EXPECT_EQ (registry.lockedPairsForMode (snare), (std::vector<PairKey> { PairKey::of (x.hash, y.hash) }));
    }
}

TEST_F (LinkAnalysis, DifferencesAreMeasuredAsYMinusXWhicheverListIsShorter)
{
    addPair (kick);
    // Y records one stroke fewer on every other pass, so Y's list is the one walked then.
    for (int passNumber = 1; passNumber <= 8; ++passNumber)
    {
        hitTimeMs += 200.0;
        registry.recordHitTime (x.hash, hitTimeMs);
        // On odd passes Y records only the later of the two strokes, while X records both.
        if (passNumber % 2 == 1)
            registry.recordHitTime (y.hash, hitTimeMs + 2.0);
        hitTimeMs += 200.0;
        registry.recordHitTime (x.hash, hitTimeMs);
        registry.recordHitTime (y.hash, hitTimeMs + 2.0);
        pass();
    }

    const auto p = pair();
    EXPECT_GT (p.delayCount, 3);
    EXPECT_EQ (p.negativeDelays, 0);
    // The exact +2.0 mean, with no negative delays, shows each difference is Y's time minus X's,
    // whichever list is walked.
    EXPECT_NEAR (p.delayMeanMs, 2.0, 1.0e-9);
}

TEST_F (LinkAnalysis, HitsInNoFixedOrderNeverLock)
{
    const struct
    {
        const char* what;
        std::vector<double> offsets;
        bool locks;
    } cases[] = {
        { "alternating sign", { 0.5, -0.5 }, false },
        { "one in three early", { 0.5, 0.5, -0.4 }, false },
        { "one in six early: jitter", { 0.5, 0.5, 0.5, 0.5, 0.5, -0.4 }, true },
    };

    for (const auto& c : cases)
    {
        startOver();
        addPair (kick);
        // Forty passes of one stroke each let every offset cycle repeat many times over.
        for (int passNumber = 0; passNumber < 40; ++passNumber)
        {
            strike (1, c.offsets);
            pass();
        }
        EXPECT_EQ (registry.isPairLocked (x.hash, y.hash), c.locks) << c.what;
        // Every offset here is at most 0.5 ms, so no row is rejected, whether it locks or not.
        EXPECT_FALSE (pair().rejected) << c.what << ": every hit coincided";
    }
}

TEST_F (LinkAnalysis, APairThatRarelyCoincidesIsRejectedOnlyAfterAFullRingOverThreePasses)
{
    const struct
    {
        int hitsPerPass, rejectPass;
    } cases[] = {
        { 1, 24 },
        { 30, 3 },
    };

    for (const auto& c : cases)
    {
        startOver();
        addPair (kick);
        for (int passNumber = 1; passNumber <= c.rejectPass; ++passNumber)
        {
            ASSERT_FALSE (pair().rejected) << c.hitsPerPass << " per pass, before pass " << passNumber;
            // An offset of 100 ms never coincides. With one stroke per pass, rejection waits until
            // pass 24; with 30 strokes per pass, until pass 3.
            strike (c.hitsPerPass, { 100.0 });
            pass();
        }
        EXPECT_TRUE (pair().rejected) << c.hitsPerPass << " per pass";
        EXPECT_FALSE (pair().locked);

        // A rejected pair is no longer analysed.
        const auto before = pair();
        // These hits would coincide at 0.5 ms, yet neither the fill nor the watermark moves.
        strike (c.hitsPerPass, { 0.5 });
        pass();
        EXPECT_EQ (pair().outcomeFill, before.outcomeFill);
        EXPECT_EQ (pair().watermarkMs, before.watermarkMs);
    }
}

TEST_F (LinkAnalysis, OnlyKicksAndSnaresOfOneProjectAreCorrelated)
{
    const struct
    {
        int mode;
        std::int32_t groupX, groupY;
        bool locks;
    } cases[] = {
        { kick, 0, 0, true },
        { snare, 3, 0, true },
        { snare, 3, 3, true },
        { snare, 3, 5, false },
        { tom, 0, 0, false },
    };

    for (const auto& c : cases)
    {
        startOver();
        addPair (c.mode, c.groupX, c.groupY);
        // Groups 3 and 0 still correlate, groups 3 and 5 do not, and toms are never analysed at
        // all.
        for (int passNumber = 0; passNumber < 15; ++passNumber)
        {
            strike (1, { 0.5 });
            pass();
        }
        EXPECT_EQ (registry.isPairLocked (x.hash, y.hash), c.locks) << "mode " << c.mode << ", groups " << c.groupX << "/" << c.groupY;
        if (! c.locks)
        {
            // A pair that is never analysed is never created, so findPair returns nothing.
            EXPECT_FALSE (registry.findPair (x.hash, y.hash).has_value()) << "never analysed";
        }
    }
}

TEST_F (LinkAnalysis, ATransportJumpBackCountsTheHitsAgain)
{
    addPair (snare);
    for (int passNumber = 0; passNumber < 4; ++passNumber)
    {
        strike (1, { 0.5 });
        pass();
    }
    const auto beforeJump = pair();
    // Four passes of one stroke each leave 3 outcomes, because the newest hit waits for the next
    // pass.
    ASSERT_EQ (beforeJump.outcomeFill, 3);

    // A pass without new times changes nothing.
    pass();
    EXPECT_EQ (pair().outcomeFill, 3);
    EXPECT_EQ (pair().watermarkMs, beforeJump.watermarkMs);

    // Hit times restart at 1000 ms, below the watermark. The three new strokes still count,
    // raising the fill to 5 and moving the watermark back below 2000 ms.
    hitTimeMs = 1000.0;
    strike (3, { 0.5 });
    pass();
    EXPECT_EQ (pair().outcomeFill, 5);
    EXPECT_LT (pair().watermarkMs, 2000.0);
}

TEST_F (LinkAnalysis, PassesRunAtMostEvery90Milliseconds)
{
    addPair (snare);
    strike (2, { 0.5 });

    EXPECT_TRUE (registry.runLinkAnalysisPass (1000.0));
    ASSERT_EQ (pair().outcomeFill, 1);

    strike (2, { 0.5 });
    // 1089 is only 89 ms after the last pass at 1000, so the pass is skipped; 1090 is exactly 90
    // ms later and runs.
    EXPECT_FALSE (registry.runLinkAnalysisPass (1089.0));
    EXPECT_EQ (pair().outcomeFill, 1) << "a skipped pass does nothing";

    EXPECT_TRUE (registry.runLinkAnalysisPass (1090.0));
    // Two strokes gave 1 outcome and two more give 3: each pass holds back the newest hit.
    EXPECT_EQ (pair().outcomeFill, 3);

    // The caller's clock started over (a new render): passes go on.
    EXPECT_TRUE (registry.runLinkAnalysisPass (500.0));
}

TEST_F (LinkAnalysis, InstancesThatNameEachOtherLockWithoutAnyHits)
{
    const struct
    {
        const char* what;
        int modeB;
        std::int32_t groupA, groupB;
        bool autoRenamedFirst, bClaimsBack, locks;
    } cases[] = {
        { "both claim", snare, 0, 0, false, true, true },
        { "renamed automatically before the claim", snare, 4, 4, true, true, true },
        { "one claims only", snare, 0, 0, false, false, false },
        { "different drums", kick, 0, 0, false, true, false },
        { "different projects", snare, 3, 5, false, true, false },
    };

    for (const auto& c : cases)
    {
        startOver();
        // Each row registers A as a snare and gives B its own mode and group. A lock needs both
        // claims, the same drum and the same group.
        const auto a = addLinked (1, snare, c.groupA);
        const auto b = addLinked (2, c.modeB, c.groupB);
        registry.registerInstance (a.id, "Snare Top", snare, 0);
        registry.registerInstance (b.id, "Snare Bottom", c.modeB, 1);
        // Automatic names set before the claims do not stop the names registered above from
        // matching.
        if (c.autoRenamedFirst)
        {
            registry.setAutoName (a.id, "Snare 1");
            registry.setAutoName (b.id, "Snare 2");
        }

        registry.setSameSourcePartner (a.hash, "Snare Bottom");
        if (c.bClaimsBack)
            registry.setSameSourcePartner (b.hash, "Snare Top");

        EXPECT_EQ (registry.isPairKept (a.hash, b.hash), c.locks) << c.what;
        // A claim is cleared only when it produced the lock; an unmatched claim stays set.
        EXPECT_EQ (std::string (entryOf (a).sameSourcePartner).empty(), c.locks) << c.what << ": a claim is used once";
        if (c.bClaimsBack)
        {
            EXPECT_EQ (std::string (entryOf (b).sameSourcePartner).empty(), c.locks) << c.what;
        }
    }
}

TEST_F (LinkAnalysis, AClaimThatMatchesLaterIsMadeByThePass)
{
    const auto a = addLinked (1, snare);
    const auto b = addLinked (2, snare);
    registry.registerInstance (a.id, "Snare Top", snare, 0);
    // B is first registered as "Snare 2", so A's claim for "Snare Bottom" has nothing to match
    // yet.
    registry.registerInstance (b.id, "Snare 2", snare, 1);
    registry.setSameSourcePartner (a.hash, "Snare Bottom");
    registry.setSameSourcePartner (b.hash, "Snare Top");
    ASSERT_FALSE (registry.isPairLocked (a.hash, b.hash));

    // The user's rename makes the claims match, and the next pass, rather than the rename itself,
    // makes the lock.
    registry.setUserName (b.id, "Snare Bottom");
    EXPECT_TRUE (pass());
    EXPECT_TRUE (registry.isPairKept (a.hash, b.hash));
    EXPECT_EQ (registry.lockedPairsForMode (snare), (std::vector<PairKey> { PairKey::of (a.hash, b.hash) }));
}

TEST_F (LinkAnalysis, AUserReleaseStaysReleased)
{
    addPair (snare);
    // A release before any hits marks the pair as user-unlocked. After that, neither matching
    // claims nor fifteen steady passes lock it, and no outcomes are collected.
    registry.unlockPair (x.hash, y.hash);
    registry.registerInstance (x.id, "Top", snare, 0);
    registry.registerInstance (y.id, "Bottom", snare, 1);
    registry.setSameSourcePartner (x.hash, "Bottom");
    registry.setSameSourcePartner (y.hash, "Top");

    for (int passNumber = 0; passNumber < 15; ++passNumber)
    {
        strike (1, { 0.5 });
        pass();
    }
    EXPECT_FALSE (registry.isPairLocked (x.hash, y.hash));
    EXPECT_TRUE (pair().userUnlocked);
    EXPECT_EQ (pair().outcomeFill, 0);

    // Only an explicit lockPair overrides the release, giving a kept lock; erasePair then removes
    // the pair entirely.
    registry.lockPair (x.hash, y.hash);
    EXPECT_TRUE (registry.isPairKept (x.hash, y.hash));
    registry.erasePair (x.hash, y.hash);
    EXPECT_FALSE (registry.findPair (x.hash, y.hash).has_value());
}
