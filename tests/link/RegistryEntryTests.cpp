/*
 * Tests of how the registry keeps its entries: re-registration and naming rules, name truncation,
 * parking and pending records restored on return, and the cap on those records. It also covers
 * session groups and how they filter snapshots and peer views, peer view contents and truncation,
 * and per-instance peer exclusions. Further tests check that audio-thread calls skip their work
 * while the lock is busy, when mode changes bump the generation, and how the level board and the
 * shared peak reference behave. The hashesOf helpers reduce entries to ordered hash lists, so
 * expectations check order as well as membership.
 */
#include "RegistryTestSupport.h"

#include <algorithm>
#include <thread>
#include <vector>

using namespace hoopvane;
using namespace hoopvane::test;

namespace
{
// Keeps the registry's order, so comparing two results also compares the order of the entries.
std::vector<std::int32_t> hashesOf (const std::vector<EntrySnapshot>& entries)
{
    std::vector<std::int32_t> hashes;
    for (const auto& e : entries)
        hashes.push_back (e.idHash);
    return hashes;
}

std::vector<std::int32_t> hashesOf (const PeerView& view)
{
    // Only the first count peers are copied; the rest of the fixed array is ignored.
    return hashesOf (std::vector<EntrySnapshot> (view.peers, view.peers + view.count));
}
} // namespace

using RegistryEntries = RegistryTest;

TEST_F (RegistryEntries, ReRegisteringChangesOnlyModePositionAndAnAutomaticName)
{
    const auto kick = addLinked (1, 0, 7);
    // Taken after addLinked; re-registration of a known id must leave it unchanged.
    const auto generation = registry.getRegistryGeneration();

    // Name, mode and snare position change; group 7, fingerprint version and link state set by
    // addLinked all stay.
    registry.registerInstance (kick.id, "Snare 1", 1, 1);

    auto entry = entryOf (kick);
    EXPECT_EQ (registry.getRegistryGeneration(), generation);
    EXPECT_STREQ (entry.name, "Snare 1");
    EXPECT_EQ (entry.mode, 1);
    EXPECT_EQ (entry.snarePosition, 1);
    EXPECT_EQ (entry.sessionGroupID, 7);
    EXPECT_EQ (entry.fingerprintVersion, 1);
    EXPECT_TRUE (entry.linkEnabled);
    EXPECT_TRUE (entry.publishedFingerprint.valid);

    // A name the user typed wins over every generated one.
    registry.setUserName (kick.id, "Beater side");
    // Both the name passed at registration and setAutoName are ignored once a user name is set.
    registry.registerInstance (kick.id, "Snare 2", 1, 1);
    registry.setAutoName (kick.id, "Snare 3");
    entry = entryOf (kick);
    EXPECT_STREQ (entry.name, "Beater side");
    EXPECT_FALSE (entry.autoNamed);
    EXPECT_FALSE (registry.isAutoNamed (kick.id));
}

TEST_F (RegistryEntries, NamesAreStoredCutToTwentyEightCodePoints)
{
    // Forty single-byte characters are stored as the first 28.
    const std::string forty (40, 'n');
    // Sixty bytes, thirty two-byte code points: the cut at 28 code points keeps 56 bytes and never
    // splits a character.
    std::string multiByte;
    for (int i = 0; i < 30; ++i)
        multiByte += "\xc3\xb6"; // ö

    const auto instance = addLinked (1);
    registry.registerInstance (instance.id, forty, 1, 0);
    EXPECT_EQ (std::string (entryOf (instance).name), forty.substr (0, 28));

    registry.setUserName (instance.id, multiByte);
    EXPECT_EQ (std::string (entryOf (instance).name), multiByte.substr (0, 56));

    // Partner names are cut by the same rule.
    registry.setSameSourcePartner (instance.hash, forty);
    EXPECT_EQ (std::string (entryOf (instance).sameSourcePartner), forty.substr (0, 28));
}

TEST_F (RegistryEntries, ParkedAndRemovedInstancesAreRememberedForTheirReturn)
{
    const auto a = addLinked (1, 1, 7);
    registry.setUserName (a.id, "Top");

    auto generation = registry.getRegistryGeneration();
    registry.parkInstance (a.id);
    // Parking bumps the generation even though the entry stays listed.
    EXPECT_GT (registry.getRegistryGeneration(), generation);
    EXPECT_FALSE (entryOf (a).linkEnabled) << "a parked instance stays listed but is not linkable";

    // Preparing again restores the remembered group over whatever happened meanwhile.
    registry.setSessionGroup (a.hash, 9);
    // The group 9 set while parked is replaced by the remembered 7.
    registry.restorePending (a.id);
    EXPECT_EQ (entryOf (a).sessionGroupID, 7);

    generation = registry.getRegistryGeneration();
    // A second restorePending finds no record, so nothing changes.
    registry.restorePending (a.id);
    EXPECT_EQ (registry.getRegistryGeneration(), generation) << "the pending record was used up";

    registry.unregisterInstance (a.id);
    // Unregistering removes the entry, but a pending record remains for its return.
    EXPECT_TRUE (registry.snapshotEntries (0).empty());

    // The returning instance gets its group and fingerprint version back, but takes the name given
    // here.
    registry.registerInstance (a.id, "Snare 4", 1, 0);
    const auto back = entryOf (a);
    EXPECT_EQ (back.sessionGroupID, 7);
    EXPECT_EQ (back.fingerprintVersion, 1);
    EXPECT_TRUE (back.autoNamed) << "a removed instance forgets its user name";
    EXPECT_STREQ (back.name, "Snare 4");
}

TEST_F (RegistryEntries, PendingRecordsAreCappedByDroppingTheSmallestId)
{
    // Removed in descending id order, so the smallest id is not the oldest record.
    for (int n = 65; n >= 1; --n)
    {
        // Each id gets group 100 + n before removal, so the group read back tells whether its
        // record survived.
        registry.registerInstance (instanceId (n), "Tom", 2, 0);
        registry.setSessionGroup (hashInstanceId (instanceId (n)), 100 + n);
        // Records arrive for 65 down to 1. When the record for 1 comes, 2..65 already fill the
        // cap, so the smallest held id, 2, is dropped and 1 is kept.
        registry.unregisterInstance (instanceId (n));
    }

    const auto groupOnReturn = [this] (int n)
    {
        // Registering uses up the pending record; a group of 0 means there was none.
        registry.registerInstance (instanceId (n), "Tom", 2, 0);
        return entryOf ({ instanceId (n), hashInstanceId (instanceId (n)) }).sessionGroupID;
    };
    EXPECT_EQ (groupOnReturn (2), 0) << "dropped when the 65th record came";
    EXPECT_EQ (groupOnReturn (1), 101);
    EXPECT_EQ (groupOnReturn (65), 165);
    EXPECT_EQ (groupOnReturn (3), 103);
}

TEST_F (RegistryEntries, ASessionGroupIsDrawnOnceAndSharedByTheProject)
{
    const auto first = addLinked (1);
    const auto second = addLinked (2);

    // The first call draws a group of at least 1 and stores it on that entry. The second instance,
    // still in group 0, receives the same group rather than a new draw.
    const auto group = registry.ensureSessionGroup (first.hash);
    EXPECT_GE (group, 1);
    EXPECT_EQ (entryOf (first).sessionGroupID, group);
    EXPECT_EQ (registry.ensureSessionGroup (second.hash), group);
    EXPECT_EQ (entryOf (second).sessionGroupID, group);
}

TEST_F (RegistryEntries, SnapshotsAndPeerViewsKeepToTheSessionGroup)
{
    const auto a7 = addLinked (1, 1, 7);
    const auto b0 = addLinked (2, 1, 0);
    const auto c9 = addLinked (3, 1, 9);
    const auto d7 = addLinked (4, 1, 7);

    // A grouped viewer sees its own group plus group 0. The group 0 viewer sees every group. Peers
    // leave out the viewer itself, and snapshots list entries in registration order.
    const struct
    {
        Instance viewer;
        std::vector<std::int32_t> entries, peers;
    } cases[] = {
        { a7, { a7.hash, b0.hash, d7.hash }, { b0.hash, d7.hash } },
        { b0, { a7.hash, b0.hash, c9.hash, d7.hash }, { a7.hash, c9.hash, d7.hash } },
        { c9, { b0.hash, c9.hash }, { b0.hash } },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (hashesOf (registry.snapshotEntries (c.viewer.hash)), c.entries) << c.viewer.id;

        PeerView view;
        ASSERT_TRUE (registry.refreshPeers (c.viewer.id, view));
        EXPECT_EQ (hashesOf (view), c.peers) << c.viewer.id;
        EXPECT_EQ (view.total, (int) c.peers.size());
    }

    // A viewer hash of 0 lists all four entries whatever their group.
    EXPECT_EQ (registry.snapshotEntries (0).size(), 4u);
}

TEST_F (RegistryEntries, PeerViewCarriesOnlyLinkedLearnedPeersAndTheirLockedPairs)
{
    const auto own = addLinked (1);
    const auto b = addLinked (2);
    const auto c = addLinked (3);
    const auto unlinked = addLinked (4);
    const auto unlearned = addLinked (5);
    // unlinked published with link off and unlearned with an invalid fingerprint; neither may
    // appear among the peers.
    registry.publishFingerprint (unlinked.id, learnedFingerprint(), 1, false, 0, 0.0);
    registry.publishFingerprint (unlearned.id, Fingerprint(), 1, true, 0, 0.0);

    // c stays in the view but is marked as not used.
    registry.setPeerUsed (own.id, c.id, false);
    registry.lockPair (own.hash, b.hash);
    registry.lockPair (b.hash, c.hash);
    registry.lockPair (own.hash, unlinked.hash);
    registry.lockPair (c.hash, unlinked.hash);
    registry.unlockPair (own.hash, c.hash);

    PeerView view;
    ASSERT_TRUE (registry.refreshPeers (own.id, view));
    // Peers appear in registration order; peerUsed runs parallel to them.
    ASSERT_EQ (hashesOf (view), (std::vector<std::int32_t> { b.hash, c.hash }));
    EXPECT_TRUE (view.peerUsed[0]);
    EXPECT_FALSE (view.peerUsed[1]) << "switched off in this instance's manager";
    EXPECT_EQ (view.registryGeneration, registry.getRegistryGeneration());
    EXPECT_EQ (view.linkGeneration, registry.getLinkGeneration());

    // lockedPartners holds every instance locked to own, including the unlinked one. Its order is
    // not fixed, so both sides are sorted.
    std::vector<std::int32_t> partners (view.lockedPartners, view.lockedPartners + view.numLockedPartners);
    std::sort (partners.begin(), partners.end());
    auto expectedPartners = std::vector<std::int32_t> { b.hash, unlinked.hash };
    std::sort (expectedPartners.begin(), expectedPartners.end());
    EXPECT_EQ (partners, expectedPartners);

    // lockedPairs holds only pairs whose sides are own or a listed peer, so own–unlinked and
    // c–unlinked are absent while b–c is present.
    std::vector<PairKey> pairs (view.lockedPairs, view.lockedPairs + view.numLockedPairs);
    std::vector<PairKey> expectedPairs { PairKey::of (own.hash, b.hash), PairKey::of (b.hash, c.hash) };
    std::sort (pairs.begin(), pairs.end());
    std::sort (expectedPairs.begin(), expectedPairs.end());
    EXPECT_EQ (pairs, expectedPairs);
}

TEST_F (RegistryEntries, PeerViewCountsMorePeersThanItCopies)
{
    // Own plus maxPeers + 2 others: the copy stops at maxPeers, while total counts all of them.
    const auto own = addLinked (0);
    for (int n = 1; n <= PeerView::maxPeers + 2; ++n)
        addLinked (n);

    PeerView view;
    ASSERT_TRUE (registry.refreshPeers (own.id, view));
    EXPECT_EQ (view.count, PeerView::maxPeers);
    EXPECT_EQ (view.total, PeerView::maxPeers + 2);
}

TEST_F (RegistryEntries, PeerExclusionsDefaultToUsed)
{
    const auto a = addLinked (1);
    const auto b = addLinked (2);
    EXPECT_TRUE (registry.isPeerUsed (a.id, b.id));

    registry.setPeerUsed (a.id, b.id, false);
    EXPECT_FALSE (registry.isPeerUsed (a.id, b.id));
    EXPECT_TRUE (registry.isPeerUsed (b.id, a.id)) << "each instance switches its own peers";

    registry.setPeerUsed (a.id, b.id, true);
    EXPECT_TRUE (registry.isPeerUsed (a.id, b.id));
}

TEST_F (RegistryEntries, TryLockCallersSkipTheirWorkWhileTheLockIsBusy)
{
    const auto a = addLinked (1);
    const auto b = addLinked (2);
    registry.lockPair (a.hash, b.hash);
    registry.setPeerUsed (a.id, b.id, false);
    registry.writeLevels (b.hash, 0.5f, 0.5f, false);

    PeerView view;
    // Sentinels: a refreshPeers that fails must not touch the view.
    view.count = -7;
    view.total = -7;
    view.numLockedPairs = -7;

    {
        // The lock is held for this scope, and the calls are made from another thread while it is
        // busy.
        const auto held = registry.holdLockForTests();
        std::thread audioThread ([&]
                                 {
            float a0 = 1.0f, b0 = 1.0f;
            EXPECT_FALSE (registry.refreshPeers (a.id, view));
            EXPECT_FALSE (registry.publishFingerprint (a.id, learnedFingerprint (0.9), 1, true, 0, 0.0));
            EXPECT_FALSE (registry.recordHitTime (a.hash, 1000.0));
            EXPECT_FALSE (registry.updateMode (a.id, 0, 0));
            EXPECT_FALSE (registry.writeLevels (a.hash, 0.1f, 0.1f, false));
            EXPECT_FALSE (registry.readLevels (a.hash, a0, b0));
            // A failed readLevels zeroes both outputs.
            EXPECT_EQ (a0, 0.0f);
            EXPECT_EQ (b0, 0.0f);
            // While busy the queries return fixed answers: not auto-named, peer used and pair
            // unlocked, even though b was excluded and the pair locked above.
            EXPECT_FALSE (registry.isAutoNamed (a.id));
            EXPECT_TRUE (registry.isPeerUsed (a.id, b.id));
            EXPECT_FALSE (registry.isPairLocked (a.hash, b.hash)); });
        audioThread.join();
    }

    EXPECT_EQ (view.count, -7);
    EXPECT_EQ (view.total, -7);
    EXPECT_EQ (view.numLockedPairs, -7);
    // After release, none of the skipped writes shows: version, mode and hit slot are as before.
    EXPECT_EQ (entryOf (a).fingerprintVersion, 1);
    EXPECT_EQ (entryOf (a).mode, 1);
    EXPECT_FALSE (registry.findHitSlot (a.hash).has_value());
}

TEST_F (RegistryEntries, ModeUpdatesFromTheAudioThreadBumpTheGenerationOnlyOnAChange)
{
    const auto a = addLinked (1, 1);
    auto generation = registry.getRegistryGeneration();

    // Same mode as registered: succeeds without a bump.
    EXPECT_TRUE (registry.updateMode (a.id, 1, 0));
    EXPECT_EQ (registry.getRegistryGeneration(), generation);

    EXPECT_TRUE (registry.updateMode (a.id, 2, 0));
    EXPECT_EQ (registry.getRegistryGeneration(), generation + 1);
    EXPECT_EQ (entryOf (a).mode, 2);

    // An unknown id returns false.
    EXPECT_FALSE (registry.updateMode (instanceId (99), 0, 0)) << "not registered";
}

TEST_F (RegistryEntries, LevelBoardReadsTheLoudestUnlockedPeersOfTheProject)
{
    const auto own = addLinked (1, 2, 7);
    const auto tom = addLinked (2, 2, 0);
    const auto snareTop = addLinked (3, 1, 7);
    const auto otherProject = addLinked (4, 2, 9);
    const auto lockedTom = addLinked (5, 2, 7);
    registry.lockPair (own.hash, lockedTom.hash);

    ASSERT_TRUE (registry.writeLevels (own.hash, 0.9f, 0.9f, false));
    ASSERT_TRUE (registry.writeLevels (tom.hash, 0.2f, 0.1f, false));
    ASSERT_TRUE (registry.writeLevels (snareTop.hash, 0.1f, 0.3f, true));
    ASSERT_TRUE (registry.writeLevels (otherProject.hash, 0.9f, 0.9f, false));
    ASSERT_TRUE (registry.writeLevels (lockedTom.hash, 0.9f, 0.9f, false));
    EXPECT_FALSE (registry.writeLevels (hashInstanceId (instanceId (99)), 0.5f, 0.5f, false)) << "no record without registration";

    float a = 0.0f, b = 0.0f;
    // Only tom and snareTop qualify: otherProject is in group 9, lockedTom is locked to own, and
    // own's values are not read. a comes out as snareTop's 0.1 scaled by 4.8, and b as its 0.3.
    ASSERT_TRUE (registry.readLevels (own.hash, a, b));
    EXPECT_FLOAT_EQ (a, 0.1f * 4.8f);
    EXPECT_FLOAT_EQ (b, 0.3f);

    // A parked instance's levels are gone, and stay gone until it registers again.
    registry.parkInstance (snareTop.id);
    // A parked instance has no record to write into.
    EXPECT_FALSE (registry.writeLevels (snareTop.hash, 0.1f, 0.3f, true));
    ASSERT_TRUE (registry.readLevels (own.hash, a, b));
    // With snareTop gone, a comes out as tom's 0.2 scaled by 0.5, and b as its 0.1.
    EXPECT_FLOAT_EQ (a, 0.2f * 0.5f);
    EXPECT_FLOAT_EQ (b, 0.1f);

    registry.registerInstance (snareTop.id, "Snare", 1, 0);
    // Registering again gives it a record.
    EXPECT_TRUE (registry.writeLevels (snareTop.hash, 0.1f, 0.3f, true));
}

TEST_F (RegistryEntries, SharedPeakReferenceSettlesFastThenOnlyCreepsUp)
{
    const struct
    {
        double peak;
        float expectedDb;
    } steps[] = {
        { 0.1, -13.0f }, // -20 dB: 30 % of the way, not settled (7 dB off)
        { 0.1, -15.1f },
        { 0.1, -16.57f },
        { 0.1, -17.599f }, // within 3 dB: settled
        { 0.01, -17.599f }, // -40 dB: lower, ignored once settled
        { 0.0009, -17.599f }, // too quiet
        { 2.0, -17.599f }, // above full scale
        { 0.99, -17.4239f }, // -0.09 dB: 1 % of the way up
        { 0.135, -17.4239f }, // -17.4 dB: not 1 dB above
    };

    EXPECT_FLOAT_EQ (registry.getSharedPeakRefDb(), -10.0f);
    // Traced from −10 dB towards −20 dB at 30 % per step: −13, −15.1, −16.57, −17.599, now within
    // 3 dB. The 0.99 peak (−0.087 dB) then moves it 1 % of 17.51 dB up, to −17.424.
    for (const auto& step : steps)
    {
        EXPECT_NEAR (registry.updateSharedPeakReference (step.peak), step.expectedDb, 1.0e-3) << step.peak;
        EXPECT_NEAR (registry.getSharedPeakRefDb(), step.expectedDb, 1.0e-3);
    }
}
