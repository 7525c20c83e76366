/*
 * Tests fingerprint publishing: which fingerprints count as a change that bumps version and
 * generation, how an unlearned instance leaves peer views, and how the last positive low centroid
 * is kept. Other tests check that a new fingerprint drops unkept pairs and empties the hit ring,
 * when the ring restarts, how many times it keeps, and that slots are freed with their instance.
 * lockByCorrelation drives the analysis with coincident hits until a pair locks. That gives a lock
 * made by analysis rather than by lockPair, which the registry does not keep.
 */
#include "RegistryTestSupport.h"

using namespace hoopvane;
using namespace hoopvane::test;

namespace
{
/** Coincident hits on both instances and passes until the analysis locks them (fails the
    test if it does not within 40 passes). */
void lockByCorrelation (SharedInstanceRegistry& registry, std::int32_t x, std::int32_t y)
{
    for (int pass = 1; pass <= 40 && ! registry.isPairLocked (x, y); ++pass)
    {
        // Hits 200 ms apart, the second instance 0.5 ms behind, while each pass advances analysis
        // time by 100 ms.
        const double t = 1000.0 + 200.0 * pass;
        registry.recordHitTime (x, t);
        registry.recordHitTime (y, t + 0.5);
        registry.runLinkAnalysisPass (100.0 * pass);
    }
    ASSERT_TRUE (registry.isPairLocked (x, y));
    // A lock found by analysis is not kept, unlike one made with lockPair.
    ASSERT_FALSE (registry.isPairKept (x, y));
}
} // namespace

using RegistryFingerprints = RegistryTest;

TEST_F (RegistryFingerprints, OnlyANewValidFingerprintCountsAsAChange)
{
    // Offsets from the defaults of 0.5 level and 800 Hz centroid.
    const auto changed = [] (double level, double centroid)
    { return learnedFingerprint (0.5 + level, 800.0 + centroid); };

    const struct
    {
        const char* what;
        Fingerprint next;
        int expectedVersion;
    } cases[] = {
        { "identical", learnedFingerprint(), 1 },
        { "level 0.5e-6 off", changed (0.5e-6, 0.0), 1 },
        { "level 2e-6 off", changed (2.0e-6, 0.0), 2 },
        { "centroid 0.9 Hz off", changed (0.0, 0.9), 1 },
        { "centroid 1.5 Hz off", changed (0.0, 1.5), 2 },
        { "not learned", Fingerprint(), 1 },
    };

    for (const auto& c : cases)
    {
        // Reset per case so each starts from version 1.
        registry.resetForTests();
        const auto a = addLinked (1);
        ASSERT_EQ (entryOf (a).fingerprintVersion, 1);
        const auto generation = registry.getRegistryGeneration();

        ASSERT_TRUE (registry.publishFingerprint (a.id, c.next, 1, true, 0, 0.0));
        EXPECT_EQ (entryOf (a).fingerprintVersion, c.expectedVersion) << c.what;
        // Each version step bumps the registry generation by exactly one.
        EXPECT_EQ (registry.getRegistryGeneration() - generation, c.expectedVersion - 1) << c.what;
    }
}

TEST_F (RegistryFingerprints, AnInstanceThatUnlearnsDropsOutOfItsPeersViewsAtOnce)
{
    const auto own = addLinked (1);
    const auto peer = addLinked (2);

    // An invalid fingerprint does not bump the version, yet the peer leaves the view at once.
    registry.publishFingerprint (peer.id, Fingerprint(), 1, true, 0, 0.0);
    PeerView view;
    ASSERT_TRUE (registry.refreshPeers (own.id, view));
    EXPECT_EQ (view.count, 0);

    // Learning the very same drum again is a change: peers must start over with it.
    registry.publishFingerprint (peer.id, learnedFingerprint(), 1, true, 0, 0.0);
    EXPECT_EQ (entryOf (peer).fingerprintVersion, 2);
}

TEST_F (RegistryFingerprints, PublishingKeepsTheLastPositiveLowCentroidAndCountsALinkChange)
{
    const auto a = addLinked (1);
    registry.publishFingerprint (a.id, learnedFingerprint(), 1, true, 0, 120.0);
    registry.publishFingerprint (a.id, learnedFingerprint(), 1, true, 0, 0.0);
    // The 0.0 sent second does not replace the stored 120.
    EXPECT_DOUBLE_EQ (entryOf (a).lowCentroidHz, 120.0);

    const auto generation = registry.getRegistryGeneration();
    // Switching link off bumps the generation even with an identical fingerprint.
    registry.publishFingerprint (a.id, learnedFingerprint(), 1, false, 0, 0.0);
    EXPECT_EQ (registry.getRegistryGeneration(), generation + 1);
    EXPECT_FALSE (entryOf (a).linkEnabled);
}

TEST_F (RegistryFingerprints, ANewFingerprintDropsUnkeptPairsAndEmptiesTheHitRing)
{
    const auto a = addLinked (1);
    const auto byCorrelation = addLinked (2);
    const auto byUser = addLinked (3);
    const auto unlocked = addLinked (4);
    const auto other = addLinked (5);

    // Four relations of a: locked by analysis (unkept), locked by the user (kept), explicitly
    // unlocked, plus a user lock that does not involve a.
    lockByCorrelation (registry, a.hash, byCorrelation.hash);
    registry.lockPair (a.hash, byUser.hash);
    registry.unlockPair (a.hash, unlocked.hash);
    registry.lockPair (byCorrelation.hash, other.hash);
    ASSERT_GT (registry.findHitSlot (a.hash)->count, 0);
    const auto linkGeneration = registry.getLinkGeneration();

    // Level 0.7 differs from the default 0.5, so this is a new fingerprint.
    ASSERT_TRUE (registry.publishFingerprint (a.id, learnedFingerprint (0.7), 1, true, 0, 0.0));
    EXPECT_GT (registry.getLinkGeneration(), linkGeneration);

    // Gone at once for the audio thread's readers, before any message-thread call erased it.
    EXPECT_FALSE (registry.isPairLocked (a.hash, byCorrelation.hash));
    PeerView view;
    ASSERT_TRUE (registry.refreshPeers (byCorrelation.id, view));
    ASSERT_EQ (view.numLockedPartners, 1);
    EXPECT_EQ (view.lockedPartners[0], other.hash);

    // Both unkept records of a go, the analysis lock and the unlock record. The user lock and the
    // pair without a stay.
    EXPECT_FALSE (registry.findPair (a.hash, byCorrelation.hash).has_value());
    EXPECT_FALSE (registry.findPair (a.hash, unlocked.hash).has_value());
    EXPECT_TRUE (registry.isPairKept (a.hash, byUser.hash));
    EXPECT_TRUE (registry.isPairKept (byCorrelation.hash, other.hash));

    const auto slot = registry.findHitSlot (a.hash);
    ASSERT_TRUE (slot.has_value()) << "the slot stays with its owner";
    EXPECT_EQ (slot->count, 0);
    EXPECT_GT (registry.findHitSlot (byCorrelation.hash)->count, 0) << "only the changed instance's times go";

    // The old record does not come back: a new one starts from nothing.
    registry.unlockPair (a.hash, byCorrelation.hash);
    // Unlocking creates a fresh record with zero watermark and no analysed passes.
    const auto fresh = registry.findPair (a.hash, byCorrelation.hash);
    ASSERT_TRUE (fresh.has_value());
    EXPECT_EQ (fresh->watermarkMs, 0.0);
    EXPECT_EQ (fresh->analysedPasses, 0);
}

TEST_F (RegistryFingerprints, HitTimesRestartOnlyWhenTimeJumpsBackMoreThanHalfASecond)
{
    const struct
    {
        double second;
        int expectedCount;
    } cases[] = {
        { 400.0, 1 }, // 600 ms back: the transport jumped
        { 600.0, 2 }, // 400 ms back: still the same run
        { 1200.0, 2 },
    };

    // Each case starts at 1000 ms. 400 ms is 600 ms back, so the ring restarts with one time; 600
    // ms and 1200 ms keep both. Newest and lastHitMs are always the second time.
    const auto a = addLinked (1);
    for (const auto& c : cases)
    {
        registry.resetForTests();
        ASSERT_TRUE (registry.recordHitTime (a.hash, 1000.0));
        ASSERT_TRUE (registry.recordHitTime (a.hash, c.second));

        const auto slot = registry.findHitSlot (a.hash);
        ASSERT_TRUE (slot.has_value());
        EXPECT_EQ (slot->count, c.expectedCount) << c.second;
        EXPECT_EQ (slot->newest (0), c.second);
        EXPECT_EQ (slot->lastHitMs, c.second);
    }
}

TEST_F (RegistryFingerprints, TheHitRingKeepsTheNewest64Times)
{
    const auto a = addLinked (1);
    // Times 0..6900 ms; with 64 kept, the oldest left is the seventh, 600 ms.
    for (int i = 0; i < 70; ++i)
        registry.recordHitTime (a.hash, 100.0 * i);

    const auto slot = registry.findHitSlot (a.hash);
    EXPECT_EQ (slot->count, HitTimeSlot::capacity);
    EXPECT_EQ (slot->newest (0), 6900.0);
    EXPECT_EQ (slot->newest (63), 600.0);
}

TEST_F (RegistryFingerprints, HitSlotsAreFreedWithTheirInstance)
{
    // Seventeen instances created and destroyed one after the other still find a slot.
    for (int n = 1; n <= SharedInstanceRegistry::numHitSlots + 1; ++n)
    {
        const auto instance = addLinked (n);
        EXPECT_TRUE (registry.recordHitTime (instance.hash, 1000.0)) << n;
        registry.unregisterInstance (instance.id);
        EXPECT_FALSE (registry.findHitSlot (instance.hash).has_value());
    }

    // Sixteen living instances hold all slots: a seventeenth skips its hits.
    for (int n = 100; n < 100 + SharedInstanceRegistry::numHitSlots; ++n)
        ASSERT_TRUE (registry.recordHitTime (addLinked (n).hash, 1000.0));
    // With every slot held by a living instance, the next one's hit is refused.
    EXPECT_FALSE (registry.recordHitTime (addLinked (200).hash, 1000.0));
}
